// The route catalogue (menu key L) and the route name entry (keys L and R).
#include <cstring>
#include <string_view>

#include "runner/shell/shell.h"
#include "runner/shell/write_text.h"

namespace runner {

namespace {

// Every name with the route extension: eight single-character wildcards,
// then the extension's three characters.
struct SearchPattern {
  char text[12];
};
constexpr SearchPattern searchPattern() {
  SearchPattern pattern{"????????   "};
  const traxel::ExtensionField extension = traxel::routeExtensionField();
  for (int i = 0; i < 3; ++i) pattern.text[8 + i] = extension.text[i];
  return pattern;
}
constexpr SearchPattern kSearchPattern = searchPattern();

constexpr int kListTop = 2;
constexpr int kListRowsPerColumn = 15;
constexpr int kListColumnWidth = 10;

// The drive number of a drive key, or 0 for any other key.
uint8_t driveOfKey(uint8_t ch) {
  if (ch >= 'A' && ch <= 'D') return static_cast<uint8_t>(ch - 'A' + 1);
  if (ch >= 'a' && ch <= 'd') return static_cast<uint8_t>(ch - 'a' + 1);
  return 0;
}

}  // namespace

void showCatalogue(RunnerState& s, pc::Pc& pc) {
  pc.screen().clear();
  // "List of all RR files on diskette", the extension named by the route format.
  constexpr std::string_view kListOfAll = "List of all ";
  constexpr int kHeadingColumn = 19;
  constexpr int kExtensionColumn = kHeadingColumn + static_cast<int>(kListOfAll.size());
  writeText(pc, 0, kHeadingColumn, kListOfAll, pc::kNormal);
  writeText(pc, 0, kExtensionColumn, traxel::kRouteExtension, pc::kNormal);
  writeText(pc, 0, kExtensionColumn + static_cast<int>(traxel::kRouteExtension.size()), " files on diskette",
            pc::kNormal);
  writeText(pc, kPromptRow, kPromptColumn, kDrivePromptText, pc::kNormal);

  // There is no way out of this prompt but a drive key.
  s.phase = Phase::drivePrompt;
  uint8_t drive = 0;
  while (drive == 0) drive = driveOfKey(pc.waitKey().ch);
  s.routeName.drive = drive;

  // A drive without route files, or one that cannot be searched, leaves the
  // list empty. Eight columns of 15 fill the screen's width; names beyond
  // them are not listed, so the list never runs past the right edge.
  char name[8];
  bool found = pc.files().searchFirst(drive, kSearchPattern.text, name);
  for (int listed = 0; found && listed < kCatalogueNames; ++listed) {
    const int row = kListTop + listed % kListRowsPerColumn;
    const int column = kListColumnWidth * (listed / kListRowsPerColumn);
    writeText(pc, row, column, std::string_view(name, sizeof name), pc::kBright);
    found = pc.files().searchNext(name);
  }
}

void nameRoute(RunnerState& s, std::string_view name) {
  const size_t length = name.size() < sizeof s.routeName.name ? name.size() : sizeof s.routeName.name;
  std::memset(s.routeName.name, ' ', sizeof s.routeName.name);
  std::memcpy(s.routeName.name, name.data(), length);
}

void enterRouteName(RunnerState& s, pc::Pc& pc) {
  // After the catalogue this covers its shorter drive prompt; the cursor is
  // left just after it, where the typed name is echoed.
  writeText(pc, kPromptRow, kPromptColumn, "Key in the route name then press ENTER ", pc::kNormal);

  // Room for 8 characters and the Enter: a ninth character is refused.
  constexpr int kLineCapacity = 9;
  char typed[kLineCapacity - 1];
  s.phase = Phase::name;
  const int count = pc.readLine(typed, kLineCapacity);

  // Taken exactly as typed: no change of case and no check; the file
  // services judge the name when the route is opened.
  nameRoute(s, std::string_view(typed, static_cast<size_t>(count)));
}

}  // namespace runner
