#pragma once
// Memo files beside a table: FPT (FoxPro and 0x30 tables) and DBT (dBase III
// and IV). Blocks are read from the file at each read, so another station's
// memo is seen; writes take the memo lock (byte 0 of the file).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  // What a write added at the end of the file, to be taken back when the row
  // that was to point at it could not be written. end 0: nothing added.
  struct Written {
    uint64_t start = 0, end = 0;
    uint32_t oldNext = 0;
  };
  // Stores data in new blocks at the end, never over oldBlock: the row keeps
  // its old text whole until it is written to point at the new one. Returns
  // the block to put in the record (0 for ""; oldBlock when it holds the same
  // text already). A failed write leaves the file as it was.
  uint32_t write(uint32_t oldBlock, std::string_view data, bool text = true, Written* written = nullptr);
  // Takes back what a write added, when no other write came after it.
  void takeBack(const Written& w) noexcept;

  const std::filesystem::path& path() const { return path_; }
  int descriptor() const { return fd_; }
  uint32_t blockSize() const { return blockSize_; }
  MemoKind kind() const { return kind_; }

 private:
  MemoFile(std::filesystem::path path, MemoKind kind, int fd, bool readOnly);
  bool holds(uint32_t block, const std::vector<uint8_t>& bytes, uint64_t fileSize) const;
  std::filesystem::path path_;
  MemoKind kind_;
  int fd_ = -1;
  bool readOnly_ = false;
  uint32_t blockSize_ = 64;
};

}  // namespace xbase
