// The judge's texts and their English glosses: each gloss names the values of
// its text, a message with its values in gets its gloss with the same values,
// and the README's table of texts is this table.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "texts/glosses.h"
#include "texts/judge_texts.h"

namespace glimmo::texts {
namespace {

// The names of a text's values, "<n>", in the order they stand.
std::vector<std::string> valueNames(std::string_view text) {
    std::vector<std::string> names;
    for (std::size_t open = text.find('<'); open != std::string_view::npos;
         open = text.find('<', open + 1)) {
        names.emplace_back(text.substr(open, text.find('>', open) + 1 - open));
    }
    return names;
}

TEST(JudgeTexts, EachGlossNamesTheValuesOfItsText) {
    for (const JudgeText& text : kJudgeTexts) {
        auto czech = valueNames(text.czech);
        auto english = valueNames(text.english);
        std::sort(czech.begin(), czech.end());
        std::sort(english.begin(), english.end());
        EXPECT_EQ(czech, english) << text.czech;
        EXPECT_EQ(std::adjacent_find(czech.begin(), czech.end()), czech.end()) << text.czech;
    }
}

TEST(JudgeTexts, PartsBetweenValues) {
    EXPECT_EQ(kTimeLimitPrefix, "Spusteni zvolenoho prikazu trvalo dele nez 5 vterin: ");
    EXPECT_EQ(kTimeLimitSuffix, "ms!");
    EXPECT_EQ(kPointsMiddle, ", pocet bodu celkem: ");
    EXPECT_EQ(filled(kBadRefillCharacter, "12", "3", "x"),
              "Sloupec 12 radku 3 popisu doplnovacich kamenu obsahuje neplatny znak 'x'!");
    EXPECT_EQ(filled(kMoveLine, "1", "2", "3", "4"),
              "Pocitacova inteligence vratila nasledujici tah: 1 2 3 4");
}

TEST(Glosses, MessagesWithTheirValues) {
    const struct {
        std::string message;
        std::string english;  // empty: no gloss
    } cases[] = {
        {"Hra byla ukoncena po vycerpani poctu tahu.", "The game ended: the moves were used up."},
        {"Spusteni zvolenoho prikazu trvalo dele nez 5 vterin: 5013ms!",
         "Running the chosen command took longer than 5 seconds: 5013ms!"},
        {"Sloupec 3 radku 2 hraci plochy obsahuje neplatny znak '<'!",
         "Column 3 of line 2 of the board holds the invalid character '<'!"},
        {"Nelze nacist soubor 'a' s herni plochou!' s herni plochou!",
         "Cannot read the board file 'a' s herni plochou!'!"},
        // The failure in an end message is glossed too.
        {"Hra byla ukoncena z duvodu chyby: Popis tahu obsahuje neplatnou souradnici radku '-1'!",
         "The game ended because of an error: The move holds the invalid row '-1'!"},

        {"Pocet bodu za zvoleny tah: 6, pocet bodu celkem: 27",
         "Points for the chosen move: 6, points in all: 27"},
        // Not the judge's: a text cut short, a value missing, more after a whole text.
        {"Hra byla ukoncena po vycerpani poctu tahu", ""},
        {"Pocet ziskanych bodu: ", ""},
        {"Nelze nacist radek s popisem tahu!!", ""},
        {"Hra byla ukoncena z duvodu chyby: something else", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const auto english = englishOf(c.message);
        if (c.english.empty()) {
            EXPECT_FALSE(english) << c.message;
            EXPECT_EQ(withGloss(c.message), c.message);
        } else {
            EXPECT_EQ(english.value_or("(none)"), c.english) << c.message;
            EXPECT_EQ(withGloss(c.message), c.message + " (English: " + c.english + ")");
        }
    }
}

// The README's table of the judge's texts: one row a text, in the table's
// order, its Czech and its English each between backquotes.
struct TableRow {
    std::string czech;
    std::string english;
};

// A cell's text between its backquotes.
std::string quoted(std::string cell, const std::string& line) {
    cell = cell.substr(1, cell.size() - 2);  // the spaces around it
    EXPECT_TRUE(cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') << line;
    return cell.substr(1, cell.size() - 2);
}

std::vector<TableRow> readmeTable(const std::string& text) {
    static const std::string kHeader = "| When | Czech, as the judge writes it | English |";
    std::vector<TableRow> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && line != kHeader) {
    }
    std::getline(in, line);  // |---|---|---|
    while (std::getline(in, line) && line.starts_with("|")) {
        std::vector<std::string> cells;
        for (std::size_t start = 1, bar = line.find('|', start); bar != std::string::npos;
             start = bar + 1, bar = line.find('|', start)) {
            cells.push_back(line.substr(start, bar - start));
        }
        EXPECT_EQ(cells.size(), 3u) << line;
        if (cells.size() == 3) {
            rows.push_back({quoted(cells[1], line), quoted(cells[2], line)});
        }
    }
    return rows;
}

TEST(Glosses, TheReadmesTableIsThisTable) {
    std::ifstream file(GLIMMO_README);
    std::stringstream readme;
    readme << file.rdbuf();
    const std::vector<TableRow> rows = readmeTable(readme.str());
    ASSERT_EQ(rows.size(), kJudgeTexts.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].czech, kJudgeTexts[i].czech) << "row " << i + 1;
        EXPECT_EQ(rows[i].english, kJudgeTexts[i].english) << "row " << i + 1;
    }
}

}  // namespace
}  // namespace glimmo::texts
