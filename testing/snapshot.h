// Snapshots of a directory tree: what a test compares to show that a run left a game directory
// as it found it, or put it back, and what it lays out again to repeat a run from one state.
//
// Every entry under a root, by its path relative to the root ("/" between names), as what it
// is: a directory ends in "/"; a FIFO ends in "|" and is never opened (a read would wait for a
// writer); a link ends in "@" and holds its target, and is never followed, into a directory or
// to a file's bytes (a hostile link that points out of the game directory shows as a link); a
// regular file holds its bytes, and one longer than `snapshotReadLimit` (a sparse file of a
// terabyte that a hostile case lays) ends in "#" and holds its length in decimal, never read.
// Two snapshots compare equal when the tree is the same, names and kinds included.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gridlog::testing {

using Tree = std::map<std::string, std::vector<std::uint8_t>>;

constexpr std::uintmax_t snapshotReadLimit = std::uintmax_t{16} << 20;

Tree snapshotOf(const std::string& root);

// Makes each directory, file, link and FIFO of `tree` under `root` (a file past the read limit
// sparse, of its length), over what stands there; the rest under root stays.
void writeTree(const std::string& root, const Tree& tree);
// Makes the tree under `root` exactly what `tree` holds: everything under root is removed first
// (root itself stays, it may be the current directory), then writeTree.
void layTree(const std::string& root, const Tree& tree);

// A FIFO under the name (the host's own call: snapshot_posix.cpp). Windows has none: there it
// throws, and a test that lays one is a POSIX test.
void makeFifo(const std::string& path);
// An entry that is the host's own and not the tree's: on Windows the directory lock's
// gridlog.lck, which stands in the game directory exactly while a run holds the lock (and
// goes with it); on POSIX none. A snapshot leaves it out.
bool isHostsOwnEntry(const std::string& relative);

// What differs between two trees, one line per path; empty when they are the same.
std::string treeDifference(const Tree& before, const Tree& after);

}  // namespace gridlog::testing
