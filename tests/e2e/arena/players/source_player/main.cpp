// Plays the first exchange of neighbours that makes a line of three.
#include <fstream>
#include <string>
// Reads the eight board rows from vstup.txt after skipping the move count, tries each cell with
// its right and then its lower neighbour, row by row, and writes the first exchange that scores to
// vystup.txt.
int main() {
    std::ifstream in("vstup.txt");
    std::string line;
    std::getline(in, line);
    char b[8][8];
    for (int r = 0; r < 8; ++r) {
        std::getline(in, line);
        for (int c = 0; c < 8; ++c) b[r][c] = line[c];
    }
    auto triple = [&](int r, int c) {
        char v = b[r][c];
        int h = 1, v2 = 1;
        for (int x = c - 1; x >= 0 && b[r][x] == v; --x) ++h;
        for (int x = c + 1; x < 8 && b[r][x] == v; ++x) ++h;
        for (int y = r - 1; y >= 0 && b[y][c] == v; --y) ++v2;
        for (int y = r + 1; y < 8 && b[y][c] == v; ++y) ++v2;
        return h >= 3 || v2 >= 3;
    };
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            for (int d = 0; d < 2; ++d) {
                // With d 0 the partner is the cell to the right, with d 1 the one below, so each
                // pair is tried once.
                int r2 = r + d, c2 = c + 1 - d;
                if (r2 > 7 || c2 > 7) continue;
                std::swap(b[r][c], b[r2][c2]);
                bool ok = triple(r, c) || triple(r2, c2);
                std::swap(b[r][c], b[r2][c2]);
                if (ok) {
                    // Columns come before rows, counted from 1.
                    std::ofstream("vystup.txt") << c + 1 << " " << r + 1 << " " << c2 + 1 << " " << r2 + 1 << "\n";
                    return 0;
                }
            }
    return 1;
}
