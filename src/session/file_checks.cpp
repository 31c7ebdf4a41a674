/*
 * Turns what stands under a name into the identity and content that journal records hold, and
 * matches a recorded identity against a fresh lookup; content plays no part in that match and has
 * to be compared separately.
 */
#include "session/file_checks.h"

#include <algorithm>

#include "platform/durable.h"
#include "util/crc32.h"

namespace gridlog {

journal_format::FileId fileIdOf(const std::string& hostPath) {
  durable::NameIdentity now = durable::nameIdentity(hostPath);
  journal_format::FileId id;
  if (!now.exists) return id;
  id.inode = now.inode;
  id.inodeHigh = now.inodeHigh;
  if (now.isLink) {
    id.linkTarget = now.linkTarget;
    id.targetInode = now.targetInode;
    id.targetInodeHigh = now.targetInodeHigh;
  }
  return id;
}

journal_format::Content contentOf(const std::string& hostPath, bool throughLink) {
  auto content = durable::contentOf(hostPath, journal_format::contentLimit, throughLink);
  if (!content) return noContent;
  return journal_format::Content{content->size, content->crc};
}

journal_format::Content contentOf(std::span<const std::uint8_t> bytes) {
  // The size is the full length even where the CRC stops at the limit; first() must not be asked
  // for more bytes than the span holds.
  return {bytes.size(), crc32(bytes.first(std::min(bytes.size(), journal_format::contentLimit)))};
}

bool isRecordedFile(const journal_format::FileId& recorded, const std::string& hostPath, bool inodesTrusted) {
  durable::NameIdentity now = durable::nameIdentity(hostPath);
  if (!now.exists) return false;
  // A non-empty link text is what marks the record as a link's.
  const bool wasLink = !recorded.linkTarget.empty();
  if (now.isLink != wasLink) return false;
  if (wasLink && now.linkTarget != recorded.linkTarget) return false;
  // A recorded inode of 0 leaves the decision to kind and link text.
  if (!inodesTrusted || recorded.inode == 0) return true;
  return now.inode == recorded.inode && now.inodeHigh == recorded.inodeHigh &&
         (!wasLink || (now.targetInode == recorded.targetInode && now.targetInodeHigh == recorded.targetInodeHigh));
}

}  // namespace gridlog
