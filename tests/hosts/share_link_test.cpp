// Share links read by the installed programs (--open) against the one table
// of links the page's reader is tested against too
// (tests/support/share_links.txt): a good link stores the very route file,
// a bad one is refused in the page's words. Then how the file is stored: a
// file of the same name is never replaced without asking.
#include "hosts/native/share_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/route_check.h"
#include "hosts/native/open_link.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;

// One block of the table. A filled stores marks a link that must be read, and an empty one a link
// that must be refused with the words in refused. A key missing from the block leaves its field
// empty.
struct LinkCase {
  std::string what, link, stores, file, run, refused;
};

// Decodes the standard alphabet, with + and /, in which the table holds its files; the links' own
// data goes through host::fromBase64Url instead. Each character adds six bits, and a byte is taken
// off as soon as eight are there. "QQ==" gives 16 and 16, twelve bits worth 1040; shifted right by
// 4 that is 65, 'A', and the four bits left over are dropped. Old bits pushed out at the top of
// the unsigned value do no harm.
std::string fromBase64(const std::string& text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const size_t value = std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/").find(c);
    if (value == std::string_view::npos) continue;  // '='
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// The table: blocks of "key: value" lines; {C*N} in a link is N copies of C.
std::vector<LinkCase> shareLinkTable() {
  std::ifstream in(std::string(TRAXEL_SOURCE_DIR) + "/tests/support/share_links.txt");
  std::vector<LinkCase> cases;
  LinkCase item;
  std::string line;
  // A block without a what is not kept, so several blank lines in a row add no empty cases. The
  // call after the loop takes in the last block when no blank line follows it.
  const auto flush = [&] {
    if (!item.what.empty()) cases.push_back(item);
    item = {};
  };
  const std::regex repeat(R"(\{(.)\*(\d+)\})");
  while (std::getline(in, line)) {
    if (line.empty()) flush();
    // Splits at the first ": ", so a value may hold further colons.
    const size_t colon = line.find(": ");
    if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    std::string value = line.substr(colon + 2);
    if (key == "what") item.what = value;
    if (key == "link") {
      std::smatch m;
      while (std::regex_search(value, m, repeat)) {
        // {A*3} becomes AAA. The match points into value, so the new string is built in full
        // before it is assigned, and the next search fills the match afresh.
        value = m.prefix().str() + std::string(std::stoul(m[2].str()), m[1].str()[0]) + m.suffix().str();
      }
      item.link = value;
    }
    if (key == "stores") item.stores = value;
    if (key == "file") item.file = fromBase64(value);
    if (key == "run") item.run = fromBase64(value);
    if (key == "refused") item.refused = value;
  }
  flush();
  return cases;
}

int runnerCheck(const uint8_t* bytes, size_t size) { return traxel::routeFileFault(bytes, size); }
// Links are judged here by the size limit and the file check of common/route_check.h, not by rules
// made up for the test.
const host::RouteRules kRules{traxel::kLargestRouteBytes, &runnerCheck};

std::string bytesOf(const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); }

TEST(ShareLink, EveryLinkOfTheTableIsReadAsThePageReadsIt) {
  const std::vector<LinkCase> cases = shareLinkTable();
  // A table that could not be opened comes back empty, and the loop below would then pass without
  // testing anything.
  ASSERT_GE(cases.size(), 20u);
  const fs::path folder = testing_support::freshDirectory("share-link-table");
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    host::SharedRoute route;
    std::string why;
    const bool read = host::readShareLink(c.link, kRules, route, why);
    if (!c.stores.empty()) {
      ASSERT_TRUE(read) << why;
      EXPECT_EQ(route.name, c.stores);
      EXPECT_EQ(bytesOf(route.data), c.file);
      // For a link whose block has no run line this asks that the run be empty.
      EXPECT_EQ(route.run, c.run);
      // Stored byte for byte under the link's name.
      host::StoredRoute stored;
      std::string error;
      ASSERT_TRUE(host::storeSharedRoute(folder.string(), route, nullptr, stored, error)) << error;
      EXPECT_EQ(stored.name, c.stores);
      EXPECT_EQ(testing_support::readFile(folder / c.stores), c.file);
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(why, c.refused);
    }
  }
}

TEST(ShareLink, NothingIsUnpackedPastTheLimit) {
  // 4 MB of zeros in about 4 KB: the unpacking stops at the limit.
  const std::vector<LinkCase> cases = shareLinkTable();
  for (const LinkCase& c : cases) {
    if (c.what.find("4 MB") == std::string::npos) continue;
    // The 5 skips "data=" itself. Everything up to the link's end is taken, so data has to be the
    // last part of this link.
    const std::string data = c.link.substr(c.link.find("data=") + 5);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(host::fromBase64Url(data, packed));
    std::vector<uint8_t> out;
    // The result 1 reports that the limit was passed; the output must then be empty, not hold the
    // first 1000 bytes.
    EXPECT_EQ(host::gunzipAtMost(packed, 1000, out), 1);
    EXPECT_TRUE(out.empty());
    return;
  }
  FAIL() << "the table has no 4 MB gzip";
}

TEST(ShareLink, AFragmentIsTakenAsABrowserGivesIt) {
  // Blanks around the link are trimmed and a line break inside it is dropped, while a space inside
  // becomes %20. Bytes beyond ASCII are escaped one by one, so the two bytes of an accented letter
  // give %C3%89. The first # starts the fragment and a later one stays in it; without any # the
  // fragment is empty.
  const std::pair<std::string, std::string> links[] = {
      {"https://x.org/p/#route=A.RR&data=QQ", "route=A.RR&data=QQ"},
      {"  https://x.org/#route=A B.RR\n&data=QQ \t", "route=A%20B.RR&data=QQ"},
      {"https://x.org/#route=\xC3\x89.RR#x", "route=%C3%89.RR#x"},
      {"https://x.org/#a\"<>`", "a%22%3C%3E%60"},
      {"https://x.org/route=A.RR", ""},
  };
  for (const auto& [link, fragment] : links) EXPECT_EQ(host::linkFragment(link), fragment) << link;
  std::string why;
  host::SharedRoute route;
  EXPECT_FALSE(host::readShareLink("https://x.org/traxel/", kRules, route, why));
  EXPECT_EQ(why, "it is not a share link (it has no #route=NAME.RR&data=...)");
}

// ---- Storing --------------------------------------------------------------------

class StoringALink : public ::testing::Test {
 protected:
  // Takes the route from the table, so the tests store a real route file. If the table has no such
  // link, the failed assertion here keeps the test's body from running. The folder is named after
  // the running test, which keeps the tests' files apart.
  void SetUp() override {
    for (const LinkCase& c : shareLinkTable()) {
      if (c.stores == "FIGURE8.RR") {
        route_.name = c.stores;
        route_.data.assign(c.file.begin(), c.file.end());
      }
    }
    ASSERT_FALSE(route_.data.empty());
    folder_ = testing_support::freshDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // Stores the route, answering a question with answer; the question asked
  // ("" when none was).
  std::string store(host::ClashAnswer answer, host::StoredRoute& stored) {
    std::string asked;
    std::string error;
    const auto ask = [&](const std::string& question) {
      asked = question;
      return answer;
    };
    EXPECT_TRUE(host::storeSharedRoute(folder_.string(), route_, ask, stored, error)) << error;
    return asked;
  }

  void put(const std::string& name, const std::string& bytes) { std::ofstream(folder_ / name, std::ios::binary) << bytes; }
  std::string file(const std::string& name) { return testing_support::readFile(folder_ / name); }

  host::SharedRoute route_;
  fs::path folder_;
};

// The file there is in small letters and the link's name in capitals, so names are compared
// without regard to case, and the name reported is the one already in the folder.
TEST_F(StoringALink, TheVeryFileAlreadyThereIsLeftAsItIsWithoutAsking) {
  put("figure8.rr", bytesOf(route_.data));
  host::StoredRoute stored;
  EXPECT_EQ(store(host::ClashAnswer::replace, stored), "");
  EXPECT_FALSE(stored.written);
  EXPECT_EQ(stored.name, "figure8.rr");
  EXPECT_EQ(stored.said, "This very file is already in " + folder_.string() + " as figure8.rr.");
  // Where file names are case-sensitive, a second copy as FIGURE8.RR would make this count two.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder_)) ++entries;
  EXPECT_EQ(entries, 1);
}

// Replacing keeps the old file's spelling, figure8.rr, while keeping both puts a 2 before the
// extension of the link's own name.
TEST_F(StoringALink, ADifferentFileOfTheNameIsReplacedOnlyWhenAskedTo) {
  struct Answer {
    host::ClashAnswer answer;
    std::string storedAs;   // "" for nothing
    std::string oldAfter;   // what figure8.rr holds after
  };
  const std::string old = "the user's own layout";
  const Answer answers[] = {
      {host::ClashAnswer::storeNothing, "", old},
      {host::ClashAnswer::keepBoth, "FIGURE82.RR", old},
      {host::ClashAnswer::replace, "figure8.rr", bytesOf(route_.data)},
  };
  for (const Answer& a : answers) {
    // Starts each answer from an empty folder; otherwise the FIGURE82.RR left by keepBoth would
    // upset the name offered and the count for replace.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    put("figure8.rr", old);
    host::StoredRoute stored;
    const std::string asked = store(a.answer, stored);
    // The question already names the free file that keepBoth would use, so that name has to be
    // found before asking.
    EXPECT_EQ(asked, "A different figure8.rr is already in " + folder_.string() +
                         ". Replace it, or keep both (this one as FIGURE82.RR)?");
    EXPECT_EQ(stored.name, a.storedAs);
    EXPECT_EQ(file("figure8.rr"), a.oldAfter);
    if (!a.storedAs.empty()) {
      EXPECT_EQ(file(a.storedAs), bytesOf(route_.data));
    }
    // Nothing else is left in the folder: no hidden half-written file.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder_)) ++entries;
    EXPECT_EQ(entries, a.storedAs.empty() || a.storedAs == "figure8.rr" ? 1 : 2);
  }
}

// A folder cannot be replaced by a file, so no question is asked although replace stands ready as
// the answer. FIGURE82.RR is taken as well, so the number goes on to 3.
TEST_F(StoringALink, SomethingNotAFileOfTheNameIsKeptAndTheLinkStoredBeside) {
  fs::create_directories(folder_ / "FIGURE8.RR");
  put("FIGURE82.RR", "taken");
  host::StoredRoute stored;
  EXPECT_EQ(store(host::ClashAnswer::replace, stored), "");
  EXPECT_EQ(stored.name, "FIGURE83.RR");
  EXPECT_EQ(file("FIGURE83.RR"), bytesOf(route_.data));
  EXPECT_TRUE(fs::is_directory(folder_ / "FIGURE8.RR"));
}

}  // namespace
