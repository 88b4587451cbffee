// The page's share links, read by the installed programs exactly as the page
// reads them (web/link.js; the format is in docs/share-links.md):
//   https://.../#route=NAME.RR&data=...
// the route file gzip-compressed, in base64url, after the "#". Reading a
// link checks it strictly, in the page's order and with the page's words:
// its length, the name, the data's alphabet, the size after unpacking
// (never more than the largest route file the runner reads; nothing is
// unpacked past it), gzip's checksum, and the records as the runner reads
// them. A replay link carries a run too, "&run=...", a key script of keys
// and <tick N> (no <snap NAME>) compressed the same way, checked the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// What the programs say of route files: the largest the runner reads, and
// its check of a file's records (0 when it reads them, else the fault's
// number: 1 not whole records, 2 no end to the track, 3 the cars missing).
struct RouteRules {
  size_t largest = 0;
  int (*check)(const uint8_t* bytes, size_t size) = nullptr;
};

// The longest run a link carries: its key script's text, in bytes.
inline constexpr size_t kLongestRun = 65536;

struct SharedRoute {
  std::string name;           // NAME.RR as the link gives it
  std::vector<uint8_t> data;  // the route file
  std::string run;            // a replay link's run: a key script of keys and <tick N> ("" for none)
};

// The fragment of a link as a browser gives it (location.hash without its
// "#"): the address cleaned as a browser cleans it, the part after the
// first "#", with the characters a browser escapes in a fragment escaped.
// Empty when the link has no "#".
std::string linkFragment(std::string_view link);

// True for a fragment that holds a shared layout.
bool isShareFragment(std::string_view fragment);

// Reads the layout a link carries; false with what is wrong with it, in
// the page's words ("its data is damaged (...)").
bool readShareLink(std::string_view link, const RouteRules& rules, SharedRoute& route, std::string& why);

// A link's run field (base64url of gzip): the key script, checked; false
// with what is wrong with it.
bool readRun(std::string_view text, std::string& run, std::string& why);

// The bytes of base64url text, as the page decodes it; false when it is
// not base64url.
bool fromBase64Url(std::string_view text, std::vector<uint8_t>& bytes);

// Unpacks gzip data of at most limit bytes: 0 unpacked, 1 more than limit
// (nothing past it is unpacked), 2 damaged (it does not unpack, or its
// checksum or length is wrong, or something follows it), 3 zlib cannot be
// loaded.
int gunzipAtMost(const std::vector<uint8_t>& packed, size_t limit, std::vector<uint8_t>& out);

// A number as the page writes it for a person: 57,176.
std::string withThousands(size_t n);

}  // namespace host
