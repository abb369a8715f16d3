// Which of the judge's end messages fit which ending of a record.

#include "record/end_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "rules/resolve.h"

namespace glimmo::record {
namespace {

// noTurn says that the record holds no turn. It decides one pair in the table: the message for
// used-up moves fits NoValidMove only when it is true.
struct FitCase {
    Ending ending;
    std::string message;
    bool noTurn;
    bool fits;
};

// The prefix is part of the match: the time limit message does not fit without it, and the message
// for no valid move does not fit with it.
std::string failure(const std::string& message) {
    return "Hra byla ukoncena z duvodu chyby: " + message;
}

TEST(EndMessages, FitTheirEnding) {
    const std::string movesUsedUp = "Hra byla ukoncena po vycerpani poctu tahu.";
    const std::string noValidMove =
        "Hra byla ukoncena, protoze nejsou k dispozici zadne platne tahy.";
    // Left open at the end: the rows add the measured time and "ms!".
    const std::string timeLimit = "Spusteni zvolenoho prikazu trvalo dele nez 5 vterin: ";
    const std::string scoredNothing = "Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade!";
    const std::string endlessCascade = "Vyhodnoceni tahu neskoncilo ani po 1000000 vlnach!";
    // A time must lie above the limit, so 5001 fits and 5000 does not, and it must be written as a
    // plain number: 05001 and +5001 are refused. A complaint about a coordinate fits only if the
    // coordinate is really outside 1 to 8, so 0, 9 and -1 fit but 8 does not. It must also be a
    // 32-bit integer in its usual form: -2147483648 fits, while 2147483648, 09 and -0 do not.
    const FitCase cases[] = {
        {Ending::MovesUsedUp, movesUsedUp, false, true},
        {Ending::MovesUsedUp, noValidMove, false, false},
        {Ending::MovesUsedUp, noValidMove, true, false},
        {Ending::NoValidMove, noValidMove, false, true},
        {Ending::NoValidMove, movesUsedUp, false, false},
        // A record without turns of a game without a valid move: the move count
        // may have been below 1, which the judge checks first.
        {Ending::NoValidMove, movesUsedUp, true, true},
        {Ending::NoValidMove, failure(noValidMove), false, false},
        {Ending::TimeLimit, failure(timeLimit + "5001ms!"), false, true},
        {Ending::TimeLimit, failure(timeLimit + "123456789012ms!"), false, true},
        {Ending::TimeLimit, failure(timeLimit + "5000ms!"), false, false},
        {Ending::TimeLimit, failure(timeLimit + "05001ms!"), false, false},
        {Ending::TimeLimit, failure(timeLimit + "+5001ms!"), false, false},
        {Ending::TimeLimit, failure(timeLimit + "ms!"), false, false},
        {Ending::TimeLimit, failure(timeLimit + "5001ms"), false, false},
        {Ending::TimeLimit, timeLimit + "5001ms!", false, false},
        {Ending::NoMove, failure(timeLimit + "5001ms!"), false, false},
        {Ending::NoMove, failure("Nelze otevrit soubor vystup.txt, zvoleny prikaz ho nevytvoril!"),
         false, true},
        {Ending::NoMove, failure("Nelze nacist radek s popisem tahu!"), false, true},
        {Ending::NoMove, failure("Radek s popisem tahu neobsahuje 4 kladna cisla!"), false, true},
        {Ending::NoMove, failure("Radek s popisem tahu obsahuje vice nez 4 cisla!"), false, true},
        {Ending::NoMove, failure("Popis tahu obsahuje neplatnou souradnici radku '9'!"), false,
         true},
        {Ending::NoMove, failure("Popis tahu obsahuje neplatnou souradnici sloupce '-1'!"), false,
         true},
        {Ending::NoMove, failure("Popis tahu obsahuje neplatnou souradnici sloupce '-2147483648'!"),
         false, true},
        {Ending::NoMove, failure("Popis tahu obsahuje neplatnou souradnici radku '0'!"), false,
         true},
        {Ending::NoMove, failure("Popis tahu obsahuje neplatnou souradnici radku '8'!"), false,
         false},
        {Ending::NoMove, failure("Popis tahu obsahuje neplatnou souradnici radku '09'!"), false,
         false},
        {Ending::NoMove, failure("Popis tahu obsahuje neplatnou souradnici radku '-0'!"), false,
         false},
        {Ending::NoMove, failure("Popis tahu obsahuje neplatnou souradnici radku '2147483648'!"),
         false, false},
        {Ending::NoMove, failure("Nelze otevrit soubor vstup.txt pro zapis!"), false, false},
        {Ending::NoMove, failure(scoredNothing), false, false},
        {Ending::ScoredNothing, failure(scoredNothing), false, true},
        {Ending::ScoredNothing, failure(endlessCascade), false, false},
        {Ending::EndlessCascade, failure(endlessCascade), false, true},
        {Ending::EndlessCascade, failure(scoredNothing), false, false},
        {Ending::EndlessCascade, movesUsedUp, false, false},
    };
    // The output names the ending, the message and the flag, since many rows share an ending and
    // differ only in the text.
    for (const FitCase& c : cases) {
        EXPECT_EQ(endMessageFits(c.ending, c.message, c.noTurn), c.fits)
            << endingName(c.ending) << " / '" << c.message << "' / no turn " << c.noTurn;
    }
}

TEST(EndMessages, ExpectedMessageFitsWhereItIsOneMessage) {
    // TimeLimit and NoMove are left out because neither has a single message: the first carries a
    // measured time, the second has several reasons. For the four listed, the message that
    // expectedEndMessage gives has to be accepted by endMessageFits, so the two functions cannot
    // drift apart.
    for (const Ending ending : {Ending::MovesUsedUp, Ending::NoValidMove, Ending::ScoredNothing,
                                Ending::EndlessCascade}) {
        EXPECT_TRUE(endMessageFits(ending, expectedEndMessage(ending, false), false));
    }
}

}  // namespace
}  // namespace glimmo::record
