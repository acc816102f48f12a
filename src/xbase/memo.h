#pragma once
// Memo files beside a table: FPT (FoxPro and 0x30 tables) and DBT (dBase III
// and IV). Blocks are read from the file at each read, so another station's
// memo is seen; writes take the memo lock (byte 0 of the file).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace xbase {

enum class MemoKind { Fpt, Dbt3, Dbt4 };

class MemoFile {
 public:
  // Throws Error(kFileNotFound / kMemoCorrupt) naming the file.
  static std::unique_ptr<MemoFile> open(const std::filesystem::path& path, MemoKind kind,
                                        bool readOnly);
  // A new, empty memo file (overwrites), block size 64 for FPT.
  static void create(const std::filesystem::path& path, MemoKind kind);
  ~MemoFile();
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  // The bytes stored at block; "" for block 0. Throws Error(kMemoCorrupt)
  // naming the file for a block outside the file or a length beyond it.
  std::string read(uint32_t block) const;
  // Stores data, in place over oldBlock when it fits there, otherwise in new
  // blocks at the end; returns the block to put in the record (0 for "").
  uint32_t write(uint32_t oldBlock, std::string_view data, bool text = true);

  const std::filesystem::path& path() const { return path_; }
  uint32_t blockSize() const { return blockSize_; }
  MemoKind kind() const { return kind_; }

 private:
  MemoFile(std::filesystem::path path, MemoKind kind, int fd, bool readOnly);
  uint32_t capacityAt(uint32_t block, uint64_t fileSize) const;  // bytes the old blocks hold
  std::filesystem::path path_;
  MemoKind kind_;
  int fd_ = -1;
  bool readOnly_ = false;
  uint32_t blockSize_ = 64;
};

}  // namespace xbase
