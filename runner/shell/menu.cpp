// The title and menu screen.
#include <cstdint>
#include <string_view>

#include "runner/shell/shell.h"
#include "runner/shell/write_text.h"

namespace runner {

namespace {

// The banner's letters on a grid of half character rows: each pair of lines
// makes one text row, drawn with the full block, the upper and the lower
// half block. Column 0 of the grid is screen column 3.
constexpr int kBannerTop = 1;
constexpr int kBannerLeft = 3;
// Text rows, each built from two grid lines. With kBannerTop at 1 they fill screen rows 1 to 15,
// so a taller banner would run into the notice on row 17.
constexpr int kBannerRows = 15;
constexpr std::string_view kBannerHalfRows[2 * kBannerRows] = {
    "##########..#########......####.....##......##..##########..##........",
    "##########..#########......####.....##......##..##########..##........",
    "....##......##......##....##..##....##......##..##..........##........",
    "....##......##......##....##..##....##......##..##..........##........",
    "....##......##......##....##..##.....##....##...##..........##........",
    "....##......##......##....##..##.....##....##...##..........##........",
    "....##......##......##....##..##.....##....##...##..........##........",
    "....##......##......##....##..##.....##....##...##..........##........",
    "....##......##......##....##..##......##..##....##..........##........",
    "....##......##......##...##....##.....##..##....##..........##........",
    "....##......##......##...##....##.....##..##....##..........##........",
    "....##......##......##...##....##.....##..##....##..........##........",
    "....##......##......##...##....##......####.....##..........##........",
    "....##......#########....##....##......####.....##..........##........",
    "....##......#########....##....##.......##......########....##........",
    "....##......##..##.......##....##.......##......########....##........",
    "....##......##..##.......##....##......####.....##..........##........",
    "....##......##..##.......########......####.....##..........##........",
    "....##......##...##......########.....##..##....##..........##........",
    "....##......##...##......##....##.....##..##....##..........##........",
    "....##......##...##......##....##.....##..##....##..........##........",
    "....##......##....##....##......##....##..##....##..........##........",
    "....##......##....##....##......##...##....##...##..........##........",
    "....##......##....##....##......##...##....##...##..........##........",
    "....##......##.....##...##......##...##....##...##..........##........",
    "....##......##.....##...##......##...##....##...##..........##........",
    "....##......##.....##...##......##..##......##..##..........##........",
    "....##......##......##..##......##..##......##..##..........##........",
    "....##......##......##..##......##..##......##..##########..##########",
    "....##......##......##..##......##..##......##..##########..##########",
};
// Counted in grid cells, one screen column each; paintBanner sizes its line buffer by it and
// indexes both grid lines up to it.
constexpr int kBannerWidth = 70;

// Evaluated at compile time. A missing line fails as well, since the array would then hold an
// empty view of size 0 in its place.
constexpr bool bannerIsRectangular() {
  for (const std::string_view line : kBannerHalfRows) {
    if (line.size() != kBannerWidth) return false;
  }
  return true;
}
static_assert(bannerIsRectangular());
static_assert(kBannerLeft + kBannerWidth <= 74, "the banner stays within columns 3 to 73");

// Code page 437 characters. They lie above 127, so they are kept unsigned here and cast to char
// when stored in the line.
constexpr uint8_t kFullBlock = 219;
constexpr uint8_t kUpperHalf = 223;
constexpr uint8_t kLowerHalf = 220;

constexpr std::string_view kNotice = "A railroad layout kit by the TRAXEL crew.";
static_assert(kNotice.size() == 41);

struct Prompt {
  int row;
  int column;
  std::string_view text;
};

// Rows 22 and 24 stay free between and below the prompts: loadRoute writes its failure text on row
// 22 and the name entry prompts on row 24, both over the standing menu. The quoted letters must
// match the cases in runRunner, which takes them in either case.
constexpr Prompt kPrompts[] = {
    {19, 4, "Press \"L\" key to display list of routes"},
    {21, 19, "Press \"R\" key to select a route"},
    {23, 34, "Press \"Q\" key to quit"},
};

void paintBanner(pc::Pc& pc) {
  for (int row = 0; row < kBannerRows; ++row) {
    const std::string_view top = kBannerHalfRows[2 * row];
    const std::string_view bottom = kBannerHalfRows[2 * row + 1];
    char line[kBannerWidth];
    // Length up to the last inked cell, so trailing blanks are not written: text row 0 stops at 62
    // of its 70 cells, while row 14 needs all 70.
    int used = 0;
    for (int column = 0; column < kBannerWidth; ++column) {
      const bool upper = top[column] == '#';
      const bool lower = bottom[column] == '#';
      const uint8_t ch = upper ? (lower ? kFullBlock : kUpperHalf) : (lower ? kLowerHalf : ' ');
      line[column] = static_cast<char>(ch);
      if (ch != ' ') used = column + 1;
    }
    writeText(pc, kBannerTop + row, kBannerLeft, std::string_view(line, used), pc::kNormal);
  }
}

}  // namespace

// The clear has to come first, because the writes below cover just their own cells and would leave
// the rest of an earlier screen showing. After an animation, animate has already returned to text
// mode when runRunner calls this.
void paintMenu(pc::Pc& pc) {
  // The video mode is not set here: at start the runner keeps the text mode
  // it finds, and after an animation mode 3 has just been set.
  pc.screen().clear();
  paintBanner(pc);
  writeText(pc, 17, 29, kNotice, pc::kNormal);
  for (const Prompt& prompt : kPrompts) writeText(pc, prompt.row, prompt.column, prompt.text, pc::kNormal);
}

}  // namespace runner
