#pragma once

// Every text the judge prints or writes, Czech without diacritics, letter for
// letter, each with its English gloss beside it, and the limits that appear in
// them: the one place they are written. The judge writes them; the record
// model, the audit, the arena, the replay and `glimmo turn` read them back
// through the same names, and show a message's gloss beside it
// (texts/glosses.h).
//
// Where a text holds a value (a number, a file name, a character), it names it
// in angle brackets, `<n>`; its gloss names the same values, in any order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace glimmo::texts {

struct JudgeText {
    std::string_view czech;    // what the judge writes, with its <values>
    std::string_view english;  // the gloss, with the same <values>

    // Where a plain text is wanted: the Czech.
    constexpr operator std::string_view() const { return czech; }
};

// The part of a text between its (index)th value and the next: 0 the part
// before the first value, 1 the part after it, and so on.
constexpr std::string_view literalPart(std::string_view text, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        start = text.find('>', text.find('<', start)) + 1;
    }
    return text.substr(start, text.find('<', start) - start);
}

// The text with its values put in, in the order they stand in it.
template <typename... Values>
std::string filled(std::string_view text, const Values&... values) {
    std::string out(literalPart(text, 0));
    std::size_t index = 0;
    ((out += values, out += literalPart(text, ++index)), ...);
    return out;
}

// ---- limits ---------------------------------------------------------------------

// A player's run may last this long; a longer one ends the game.
inline constexpr std::int64_t kTimeLimitMs = 5000;
// A move's cascade that still finds triples after this many waves ends the game.
// The fuzzing build stops at a thousand: its inputs that cascade without end
// then cost a thousand waves each, not a million, while the bound is kept as
// the judge keeps it.
#ifdef GLIMMO_FUZZ_MAX_WAVES
inline constexpr std::int32_t kMaxWaves = GLIMMO_FUZZ_MAX_WAVES;
#else
inline constexpr std::int32_t kMaxWaves = 1000000;
#endif

// ---- the command line -------------------------------------------------------------

inline constexpr JudgeText kUsageLine{
    "Pouziti: glimmo_judge soubor_plochy pocet_tahu prikaz ke spusteni",
    "Usage: glimmo_judge game_file number_of_moves command to run"};
inline constexpr JudgeText kBadMoveCount{"Zadany pocet tahu nelze prevest na cislo!",
                                         "The number of moves given cannot be read as a number!"};

// ---- the closing summary: end message, moves played, points -----------------------

inline constexpr JudgeText kMovesUsedUp{"Hra byla ukoncena po vycerpani poctu tahu.",
                                        "The game ended: the moves were used up."};
inline constexpr JudgeText kNoValidMove{
    "Hra byla ukoncena, protoze nejsou k dispozici zadne platne tahy.",
    "The game ended because no valid moves are left."};
// A failure's end message: this and the failure's message.
inline constexpr JudgeText kFailureEnd{"Hra byla ukoncena z duvodu chyby: <message>",
                                       "The game ended because of an error: <message>"};
inline constexpr JudgeText kMovesPlayed{"Pocet uspesne odehranych tahu: <moves>",
                                        "Moves played successfully: <moves>"};
inline constexpr JudgeText kPointsTotal{"Pocet ziskanych bodu: <points>",
                                        "Points gained: <points>"};

// Every end message starts so.
inline constexpr std::string_view kEndPrefix = "Hra byla ukoncena";
inline constexpr std::string_view kFailureEndPrefix = literalPart(kFailureEnd.czech, 0);
inline constexpr std::string_view kMovesPlayedPrefix = literalPart(kMovesPlayed.czech, 0);
inline constexpr std::string_view kPointsTotalPrefix = literalPart(kPointsTotal.czech, 0);

// ---- failures of the game description file -----------------------------------------

inline constexpr JudgeText kCannotReadGame{"Nelze nacist soubor '<name>' s herni plochou!",
                                           "Cannot read the board file '<name>'!"};
inline constexpr JudgeText kMissingBoardLine{"Chybejici radek cislo <n> pri nacitani hraci plochy!",
                                             "Line number <n> is missing from the board!"};
inline constexpr JudgeText kWrongBoardLineLength{
    "Radek <n> hraci plochy neobsahuje 8 znaku!",
    "Line <n> of the board does not hold 8 characters!"};
inline constexpr JudgeText kBadBoardCharacter{
    "Sloupec <j> radku <n> hraci plochy obsahuje neplatny znak '<c>'!",
    "Column <j> of line <n> of the board holds the invalid character '<c>'!"};
inline constexpr JudgeText kBoardHasTriple{"Nacitana hraci plocha obsahuje stejnobarevne sledy!",
                                           "The board read holds runs of one colour!"};
inline constexpr JudgeText kMissingRefillLine{
    "Chybejici radek cislo <n> pri nacitani doplnovacich kamenu!",
    "Line number <n> is missing from the refill stones!"};
inline constexpr JudgeText kShortRefillLine{
    "Radek <n> popisu doplnovacich kamenu neobsahuje alespon 8 znaku!",
    "Line <n> of the refill stones does not hold at least 8 characters!"};
inline constexpr JudgeText kBadRefillCharacter{
    "Sloupec <j> radku <n> popisu doplnovacich kamenu obsahuje neplatny znak '<c>'!",
    "Column <j> of line <n> of the refill stones holds the invalid character '<c>'!"};

// ---- failures of a turn ---------------------------------------------------------

inline constexpr JudgeText kCannotWriteRecord{"Nelze otevrit soubor zaznam.txt pro zapis!",
                                              "Cannot open the file zaznam.txt for writing!"};
inline constexpr JudgeText kCannotWriteInput{"Nelze otevrit soubor vstup.txt pro zapis!",
                                             "Cannot open the file vstup.txt for writing!"};
inline constexpr JudgeText kCannotRemoveOutput{
    "Nelze odstranit soubor vystup.txt pred spustenim zvoleneho prikazu!",
    "Cannot delete the file vystup.txt before running the chosen command!"};
inline constexpr JudgeText kTimeLimit{
    "Spusteni zvolenoho prikazu trvalo dele nez 5 vterin: <ms>ms!",
    "Running the chosen command took longer than 5 seconds: <ms>ms!"};
inline constexpr JudgeText kNoOutputFile{
    "Nelze otevrit soubor vystup.txt, zvoleny prikaz ho nevytvoril!",
    "Cannot open the file vystup.txt: the chosen command did not make it!"};
inline constexpr JudgeText kNoMoveLine{"Nelze nacist radek s popisem tahu!",
                                       "Cannot read the line that tells the move!"};
inline constexpr JudgeText kNotFourNumbers{"Radek s popisem tahu neobsahuje 4 kladna cisla!",
                                           "The move line does not hold 4 positive numbers!"};
inline constexpr JudgeText kMoreThanFourNumbers{"Radek s popisem tahu obsahuje vice nez 4 cisla!",
                                                "The move line holds more than 4 numbers!"};
inline constexpr JudgeText kBadRow{"Popis tahu obsahuje neplatnou souradnici radku '<v>'!",
                                   "The move holds the invalid row '<v>'!"};
inline constexpr JudgeText kBadColumn{"Popis tahu obsahuje neplatnou souradnici sloupce '<v>'!",
                                      "The move holds the invalid column '<v>'!"};
inline constexpr JudgeText kScoredNothing{
    "Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade!",
    "The chosen move makes no triple of one colour in a line!"};
inline constexpr JudgeText kEndlessCascade{
    "Vyhodnoceni tahu neskoncilo ani po <waves> vlnach!",
    "Working out the move did not end even after <waves> waves!"};

inline constexpr std::string_view kTimeLimitPrefix = literalPart(kTimeLimit.czech, 0);
inline constexpr std::string_view kTimeLimitSuffix = literalPart(kTimeLimit.czech, 1);
inline constexpr std::string_view kBadRowPrefix = literalPart(kBadRow.czech, 0);
inline constexpr std::string_view kBadColumnPrefix = literalPart(kBadColumn.czech, 0);
inline constexpr std::string_view kBadCoordinateSuffix = literalPart(kBadRow.czech, 1);
static_assert(kBadCoordinateSuffix == literalPart(kBadColumn.czech, 1));
inline constexpr std::string_view kEndlessCascadePrefix = literalPart(kEndlessCascade.czech, 0);
inline constexpr std::string_view kEndlessCascadeSuffix = literalPart(kEndlessCascade.czech, 1);

// ---- the record's lines; every line the judge writes into a file ends so ----

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr JudgeText kHeaderLine{"Pocet tahu do konce hry: <moves>",
                                       "Moves to the end of the game: <moves>"};
inline constexpr JudgeText kRunTimeLine{"Pocitacova inteligence dobehla za <ms>ms",
                                        "The computer intelligence finished in <ms>ms"};
inline constexpr JudgeText kMoveLine{
    "Pocitacova inteligence vratila nasledujici tah: <c1> <r1> <c2> <r2>",
    "The computer intelligence returned the move: <c1> <r1> <c2> <r2>"};
inline constexpr JudgeText kPointsLine{
    "Pocet bodu za zvoleny tah: <points>, pocet bodu celkem: <total>",
    "Points for the chosen move: <points>, points in all: <total>"};

inline constexpr std::string_view kHeaderPrefix = literalPart(kHeaderLine.czech, 0);
inline constexpr std::string_view kRunTimePrefix = literalPart(kRunTimeLine.czech, 0);
inline constexpr std::string_view kRunTimeSuffix = literalPart(kRunTimeLine.czech, 1);
inline constexpr std::string_view kMovePrefix = literalPart(kMoveLine.czech, 0);
inline constexpr std::string_view kPointsPrefix = literalPart(kPointsLine.czech, 0);
inline constexpr std::string_view kPointsMiddle = literalPart(kPointsLine.czech, 1);

// ---- every text, in the order above: the table of texts and glosses ----

inline constexpr std::array<JudgeText, 31> kJudgeTexts = {{
    kUsageLine,           kBadMoveCount,
    kMovesUsedUp,         kNoValidMove,
    kFailureEnd,          kMovesPlayed,
    kPointsTotal,         kCannotReadGame,
    kMissingBoardLine,    kWrongBoardLineLength,
    kBadBoardCharacter,   kBoardHasTriple,
    kMissingRefillLine,   kShortRefillLine,
    kBadRefillCharacter,  kCannotWriteRecord,
    kCannotWriteInput,    kCannotRemoveOutput,
    kTimeLimit,           kNoOutputFile,
    kNoMoveLine,          kNotFourNumbers,
    kMoreThanFourNumbers, kBadRow,
    kBadColumn,           kScoredNothing,
    kEndlessCascade,      kHeaderLine,
    kRunTimeLine,         kMoveLine,
    kPointsLine,
}};

}  // namespace glimmo::texts
