// What the file operations need of the DOS name lookup (dos_names_posix.cpp): the host's own
// existence test, the listings kept while a ListingCache lives (which follow the tool's own
// creates, renames and deletes), and the open of an existing file by its DOS name.
#pragma once

#include <string>
#include <string_view>

namespace gridlog::files::detail {

bool hostExists(const std::string& path);
// Every kept listing forgotten (a directory was renamed, or the tool cannot tell what changed).
void forgetListings();
// The tool itself added or removed the last component of hostPath.
void keptListingChanged(const std::string& hostPath, bool added);
// open(2) of an existing file named by a DOS name; -1 with errno as open sets it.
int openExisting(std::string_view dosName, int flags);

}  // namespace gridlog::files::detail
