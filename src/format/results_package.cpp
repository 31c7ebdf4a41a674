/*
 * Builds and takes apart a results package: a plain head, the results' length, the results and the
 * race CFG copy scrambled as one stretch, then a plain trailer that ends the bytes. The race CFG
 * copy's length is not stored, so a reader first asks possibleRaceCfgLengths for the splits that
 * fit and then passes one of them to decode or decodeFacts. Both share one routine, which parses
 * the opening, checks the trailer at that split and only then copies out the parts.
 */
#include "format/results_package.h"

#include <algorithm>

#include <limits>

#include "format/scramble.h"

namespace gridlog::package_format {

Bytes encodeHead(const Head& head) {
  Bytes out;
  out.push_back(head.raceNumber);
  out.push_back(head.divisionKey);
  out.push_back(head.sessionKind);
  appendLe16(out, static_cast<std::uint16_t>(head.carCount));
  out.insert(out.end(), head.initials.begin(), head.initials.end());
  // The length takes one byte, so the track name may have at most 255 bytes.
  out.push_back(static_cast<std::uint8_t>(head.trackName.size()));
  out.insert(out.end(), head.trackName.begin(), head.trackName.end());
  return out;
}

Bytes encodeTrailer(const Trailer& trailer) {
  Bytes out;
  // Sized up front: one allocation, and g++ 12 at -O3 then sees no overlap in the insert below.
  out.reserve(trailerFixedSize + trailer.firstText.size());
  out.push_back(trailer.verifyFlag);
  appendLe16(out, trailerMark);
  out.push_back(static_cast<std::uint8_t>(trailer.firstText.size()));
  out.insert(out.end(), trailer.firstText.begin(), trailer.firstText.end());
  out.push_back(trailer.byteAt28);
  return out;
}

// Only the results' length is written before the two copies; the end of the race CFG copy has to
// be found again from the trailer.
Bytes encode(const Package& package) {
  Bytes out = encodeHead(package.head);
  appendLe32(out, static_cast<std::uint32_t>(package.results.size()));
  std::size_t copiesAt = out.size();
  out.insert(out.end(), package.results.begin(), package.results.end());
  out.insert(out.end(), package.raceCfg.begin(), package.raceCfg.end());
  // Scrambles from copiesAt on, before the trailer is appended, so that head, length and trailer
  // stay readable without unscrambling.
  applyScrambleOffset(std::span(out).subspan(copiesAt));
  Bytes trailer = encodeTrailer(package.trailer);
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

// Reads the head and the results' length without touching the results. The fixed fields take 9
// bytes and the length 4, so a 6-letter track name puts resultsAt at 19.
std::optional<Opening> decodeOpening(ByteSpan bytes) {
  ByteReader r(bytes);
  Opening o;
  auto race = r.u8();
  auto division = r.u8();
  auto session = r.u8();
  auto cars = r.u16();
  auto initials = r.take(3);
  auto n = r.u8();
  if (!race || !division || !session || !cars || !initials || !n) return std::nullopt;
  auto name = r.take(*n);
  auto length = r.u32();
  if (!name || !length) return std::nullopt;
  o.head.raceNumber = *race;
  o.head.divisionKey = *division;
  o.head.sessionKind = *session;
  o.head.carCount = static_cast<std::int16_t>(*cars);
  std::copy(initials->begin(), initials->end(), o.head.initials.begin());
  o.head.trackName = textOf(*name);
  o.resultsLength = *length;
  o.resultsAt = r.position();
  // Callers add resultsAt and resultsLength without a check of their own; this test keeps that sum
  // within the bytes.
  if (r.remaining() < o.resultsLength) return std::nullopt;
  return o;
}

namespace {

// The trailer that starts at `at` and ends exactly at the end of the bytes.
std::optional<Trailer> trailerAt(ByteSpan bytes, std::size_t at) {
  if (at > bytes.size()) return std::nullopt;
  ByteReader r(bytes.subspan(at));
  auto flag = r.u8();
  auto mark = r.u16();
  auto length = r.u8();
  if (!flag || !mark || !length || *flag > 1 || *mark != trailerMark) return std::nullopt;
  auto text = r.take(*length);
  auto byte28 = r.u8();
  // Bytes left over after the last field refuse the trailer, since it must close the package.
  if (!text || !byte28 || !r.atEnd()) return std::nullopt;
  return Trailer{*flag, Bytes(text->begin(), text->end()), *byte28};
}

}  // namespace

// Returns the fitting lengths in increasing order: none when the opening is unreadable or no
// trailer fits, several when other bytes also happen to form a valid trailer.
std::vector<std::size_t> possibleRaceCfgLengths(ByteSpan bytes) {
  std::vector<std::size_t> lengths;
  auto opening = decodeOpening(bytes);
  if (!opening) return lengths;
  std::size_t cfgAt = opening->resultsAt + opening->resultsLength;
  if (bytes.size() < cfgAt + trailerFixedSize) return lengths;
  // L is one byte, so a trailer starts within the last 5 + 255 bytes: only those splits are
  // tried, whatever the length of the race CFG copy before them.
  constexpr std::size_t longestTrailer = trailerFixedSize + std::numeric_limits<std::uint8_t>::max();
  // With 10,000 bytes after the results, splits 9,740 to 9,995 are tried. The comparison keeps the
  // unsigned subtraction from wrapping when fewer than 260 bytes remain.
  std::size_t firstSplit = bytes.size() - cfgAt > longestTrailer ? bytes.size() - cfgAt - longestTrailer : 0;
  for (std::size_t c = firstSplit; cfgAt + c + trailerFixedSize <= bytes.size(); ++c) {
    std::size_t at = cfgAt + c;
    // L is fixed by where the package ends; only splits whose L byte agrees can fit.
    if (bytes[at + 3] != bytes.size() - at - trailerFixedSize) continue;
    if (trailerAt(bytes, at)) lengths.push_back(c);
  }
  return lengths;
}

namespace {

// raceCfgLength places the trailer, while raceCfgPrefix only limits how much of the copy is kept.
std::optional<Package> decodeParts(ByteSpan bytes, std::size_t raceCfgLength, bool withResults,
                                   std::size_t raceCfgPrefix) {
  auto opening = decodeOpening(bytes);
  if (!opening) return std::nullopt;
  std::size_t cfgAt = opening->resultsAt + opening->resultsLength;
  // Subtracting instead of adding raceCfgLength keeps a huge length from wrapping past the check.
  if (bytes.size() < cfgAt || bytes.size() - cfgAt < raceCfgLength) return std::nullopt;
  auto trailer = trailerAt(bytes, cfgAt + raceCfgLength);
  if (!trailer) return std::nullopt;
  Package p;
  p.head = opening->head;
  if (withResults) {
    p.results.assign(bytes.begin() + static_cast<std::ptrdiff_t>(opening->resultsAt),
                     bytes.begin() + static_cast<std::ptrdiff_t>(cfgAt));
    addScrambleOffset(p.results);
  }
  std::size_t kept = std::min(raceCfgLength, raceCfgPrefix);
  p.raceCfg.assign(bytes.begin() + static_cast<std::ptrdiff_t>(cfgAt),
                   bytes.begin() + static_cast<std::ptrdiff_t>(cfgAt + kept));
  // Results and race CFG copy are unscrambled separately, though they were scrambled in one pass;
  // this relies on a byte's change not depending on its position.
  addScrambleOffset(p.raceCfg);
  p.trailer = std::move(*trailer);
  return p;
}

}  // namespace

std::optional<Package> decode(ByteSpan bytes, std::size_t raceCfgLength) {
  return decodeParts(bytes, raceCfgLength, true, raceCfgLength);
}

// Leaves results empty even when the package holds some, so encoding the returned Package would
// write a results length of 0.
std::optional<Package> decodeFacts(ByteSpan bytes, std::size_t raceCfgLength, std::size_t raceCfgPrefix) {
  return decodeParts(bytes, raceCfgLength, false, raceCfgPrefix);
}

}  // namespace gridlog::package_format
