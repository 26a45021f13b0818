/*
 * Mounts a tmpfs of a fixed size over a folder by running mount through RunProcess, and unmounts
 * it lazily when the object goes. Fill uses up nearly all of its room with one filler file at the
 * top of the folder, and Free deletes that file. Fill calls Free first, so a filler from an
 * earlier call never counts as used space.
 */
#include "tests/small_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "tests/test_support.h"

namespace corvela::test {

TSmallFileSystem::TSmallFileSystem(const std::filesystem::path& folder, uint64_t bytes) : FFolder(folder) {
  std::filesystem::create_directories(folder);
  const auto mount = RunProcess(
      {"/bin/mount", "-t", "tmpfs", "-o", "size=" + std::to_string(bytes) + ",mode=0755", "tmpfs", folder.string()});
  FMounted = mount.ExitCode == 0;
  if (!FMounted) FReason = "cannot mount a small file system (needs root): " + mount.Err;
}

TSmallFileSystem::~TSmallFileSystem() {
  // Lazily, so that a program still running there cannot keep it mounted.
  if (FMounted) RunProcess({"/bin/umount", "--lazy", FFolder.string()});
}

void TSmallFileSystem::Fill(uint64_t room) const {
  Free();
  const std::string path = (FFolder / FillerName).string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  const std::vector<char> block(4096, 'f');
  // Whole blocks are written until a write comes back short or fails, which on a full tmpfs marks
  // the end of its room.
  uint64_t written = 0;
  while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) written += block.size();
  // Give back whole pages, which is what tmpfs counts.
  const uint64_t kept = written > room ? (written - room) / block.size() * block.size() : 0;
  // Example: written = 40960 and room = 10000 give kept = 30960 / 4096 * 4096 = 28672, which frees
  // 12288 bytes, at least the room asked for; when room reaches written, kept is 0.
  const int truncated = ::ftruncate(fd, static_cast<off_t>(kept));
  ::close(fd);
  if (truncated != 0) throw std::runtime_error("cannot shorten " + path);
}

void TSmallFileSystem::Free() const { std::filesystem::remove(FFolder / FillerName); }

}  // namespace corvela::test
