// A small tmpfs mounted over a folder for the life of the object, to run
// programs on a disk that fills up. Mounting needs root; where it fails the
// object is not mounted and tests skip with Reason().
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace corvela::test {

class TSmallFileSystem {
 public:
  TSmallFileSystem(const std::filesystem::path& folder, uint64_t bytes);
  ~TSmallFileSystem();
  TSmallFileSystem(const TSmallFileSystem&) = delete;
  TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

  const std::filesystem::path& Path() const { return FFolder; }
  bool Mounted() const { return FMounted; }
  const std::string& Reason() const { return FReason; }

  // Fills the file system with the file FillerName at its top until only
  // about `room` bytes are left.
  void Fill(uint64_t room) const;
  // Removes the filler.
  void Free() const;
  static constexpr const char* FillerName = ".filler";

 private:
  std::filesystem::path FFolder;
  bool FMounted = false;
  std::string FReason;
};

}  // namespace corvela::test
