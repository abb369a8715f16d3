#pragma once

// Every text the judge prints or writes, Czech without diacritics, letter for
// letter, and the limits that appear in them: the one place they are written.
// The judge writes them; the record model, the audit, the arena and the replay
// read them back through the same names.

#include <cstdint>
#include <string_view>

namespace glimmo::texts {

// ---- limits ---------------------------------------------------------------------

// A player's run may last this long; a longer one ends the game.
inline constexpr std::int64_t kTimeLimitMs = 5000;
// A move's cascade that still finds triples after this many waves ends the game.
inline constexpr std::int32_t kMaxWaves = 1000000;

// ---- the command line -------------------------------------------------------------

inline constexpr std::string_view kUsageLine =
    "Pouziti: glimmo_judge soubor_plochy pocet_tahu prikaz ke spusteni";
inline constexpr std::string_view kBadMoveCount = "Zadany pocet tahu nelze prevest na cislo!";

// ---- the closing summary: end message, moves played, points -----------------------

inline constexpr std::string_view kMovesUsedUp = "Hra byla ukoncena po vycerpani poctu tahu.";
inline constexpr std::string_view kNoValidMove =
    "Hra byla ukoncena, protoze nejsou k dispozici zadne platne tahy.";
// Every end message starts so; a failure's end message is this prefix and the
// failure's message.
inline constexpr std::string_view kEndPrefix = "Hra byla ukoncena";
inline constexpr std::string_view kFailureEndPrefix = "Hra byla ukoncena z duvodu chyby: ";
inline constexpr std::string_view kMovesPlayedPrefix = "Pocet uspesne odehranych tahu: ";
inline constexpr std::string_view kPointsTotalPrefix = "Pocet ziskanych bodu: ";

// ---- failures of a turn ---------------------------------------------------------

inline constexpr std::string_view kCannotWriteInput = "Nelze otevrit soubor vstup.txt pro zapis!";
inline constexpr std::string_view kCannotRemoveOutput =
    "Nelze odstranit soubor vystup.txt pred spustenim zvoleneho prikazu!";
// Followed by the run time, then kTimeLimitSuffix: "...: 5013ms!".
inline constexpr std::string_view kTimeLimitPrefix =
    "Spusteni zvolenoho prikazu trvalo dele nez 5 vterin: ";
inline constexpr std::string_view kTimeLimitSuffix = "ms!";
inline constexpr std::string_view kNoOutputFile =
    "Nelze otevrit soubor vystup.txt, zvoleny prikaz ho nevytvoril!";
inline constexpr std::string_view kNoMoveLine = "Nelze nacist radek s popisem tahu!";
inline constexpr std::string_view kNotFourNumbers =
    "Radek s popisem tahu neobsahuje 4 kladna cisla!";
inline constexpr std::string_view kMoreThanFourNumbers =
    "Radek s popisem tahu obsahuje vice nez 4 cisla!";
// Followed by the value as read, then kBadCoordinateSuffix.
inline constexpr std::string_view kBadRowPrefix =
    "Popis tahu obsahuje neplatnou souradnici radku '";
inline constexpr std::string_view kBadColumnPrefix =
    "Popis tahu obsahuje neplatnou souradnici sloupce '";
inline constexpr std::string_view kBadCoordinateSuffix = "'!";
inline constexpr std::string_view kScoredNothing =
    "Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade!";
// Followed by the wave bound, then kEndlessCascadeSuffix.
inline constexpr std::string_view kEndlessCascadePrefix = "Vyhodnoceni tahu neskoncilo ani po ";
inline constexpr std::string_view kEndlessCascadeSuffix = " vlnach!";
inline constexpr std::string_view kCannotWriteRecord = "Nelze otevrit soubor zaznam.txt pro zapis!";

// ---- the record's lines; every line the judge writes into a file ends so ----

inline constexpr std::string_view kLineEnd = "\r\n";
// Followed by the moves still to play.
inline constexpr std::string_view kHeaderPrefix = "Pocet tahu do konce hry: ";
// Followed by the run time, then kRunTimeSuffix.
inline constexpr std::string_view kRunTimePrefix = "Pocitacova inteligence dobehla za ";
inline constexpr std::string_view kRunTimeSuffix = "ms";
// Followed by the four 1-based values, one space apart.
inline constexpr std::string_view kMovePrefix = "Pocitacova inteligence vratila nasledujici tah: ";
// Followed by the move's points, kPointsMiddle and the running total.
inline constexpr std::string_view kPointsPrefix = "Pocet bodu za zvoleny tah: ";
inline constexpr std::string_view kPointsMiddle = ", pocet bodu celkem: ";

}  // namespace glimmo::texts
