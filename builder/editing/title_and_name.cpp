// Start of a run: the train tables, the title screen, the layout name and
// the route file named after it.
#include <string_view>

#include "builder/editing/editing.h"
#include "builder/program.h"

namespace builder {

namespace {

constexpr std::string_view kNotice = "(C) TRAXEL project contributors";
constexpr std::string_view kPressAnyKey = "Press any key to continue.....";
constexpr std::string_view kNamePrompt = "ENTER LAYOUT NAME ? ";
constexpr std::string_view kRedo = "?Redo from start";

}  // namespace

void fillTrainTables(BuilderState& s) {
  for (int t = 1; t <= kTrains; ++t) {
    s.carsPerTrain[t] = traxel::kCarsPerTrain[t];
    s.firstCarRow[t] = static_cast<int16_t>(traxel::kFirstCar.car[t]);
  }
}

void showTitle(pc::Pc& pc) {
  pc::Screen& screen = pc.screen();
  screen.clear();
  // Off, so that the bottom row can take text.
  screen.setKeyLabelLine(false);
  screen.setCursor(4, 9);
  screen.print(kTitle);
  screen.newLine();
  screen.setCursor(6, 19);
  screen.print(kNotice);
  screen.newLine();
  screen.setCursor(24, 0);
  screen.print(kPressAnyKey);
  pc.waitKey();  // any key at all, Esc and extended keys too
}

bool acceptLayoutName(const char* line, int length, char* name, int& nameLength) {
  int i = 0;
  while (i < length && (line[i] == ' ' || line[i] == '\t')) ++i;
  int first = i;
  int end = length;
  if (i < length && line[i] == '"') {
    // Quoted: everything up to the closing quote, commas and blanks
    // included; after the quote only blanks may follow.
    first = i + 1;
    end = first;
    while (end < length && line[end] != '"') ++end;
    for (int j = end + 1; j < length; ++j) {
      if (line[j] != ' ') return false;
    }
  } else {
    while (end > first && line[end - 1] == ' ') --end;
    for (int j = first; j < end; ++j) {
      if (line[j] == ',') return false;
    }
  }
  nameLength = end - first;
  for (int j = 0; j < nameLength; ++j) name[j] = line[first + j];
  return true;
}

void enterLayoutName(BuilderState& s, pc::Pc& pc) {
  pc::Screen& screen = pc.screen();
  screen.setKeyLabelLine(false);
  screen.clear();
  screen.setCursor(24, 0);
  char line[kNameCapacity];
  for (;;) {
    screen.print(kNamePrompt);
    const int length = pc.readLine(line, kNameCapacity);
    screen.newLine();
    int nameLength = 0;
    if (acceptLayoutName(line, length, s.layoutName, nameLength)) {
      s.layoutNameLength = static_cast<int16_t>(nameLength);
      return;
    }
    screen.print(kRedo);
    screen.newLine();
  }
}

void openRouteFile(BuilderState& s, pc::Pc& pc) {
  // The name as typed, drive prefix and case kept, a dot and the extension.
  constexpr std::string_view extension = traxel::kRouteExtension;
  char fileName[kNameCapacity + 1 + extension.size()];
  const int nameLength = s.layoutNameLength;
  for (int i = 0; i < nameLength; ++i) fileName[i] = s.layoutName[i];
  fileName[nameLength] = '.';
  for (size_t i = 0; i < extension.size(); ++i) fileName[nameLength + 1 + i] = extension[i];
  const std::string_view dosName(fileName, nameLength + 1 + extension.size());
  int handle = 0;
  const pc::FileError error = pc.files().openRecordFile(dosName, handle);
  if (error != pc::FileError::none) pc.fail(error);
  s.routeFile = handle;
}

}  // namespace builder
