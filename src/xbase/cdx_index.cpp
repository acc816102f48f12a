// Keys of records for the tags of a table's structural index, and their
// maintenance on every write.
#include "xbase/cdx_index.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "xbase/error.h"
#include "xbase/workspace.h"

namespace xbase {
namespace {

// 1500 tries 2 ms apart make about 3 seconds of waiting before the lock call gives up with
// kFileLocked, against the 50 tries CdxFile takes by default.
constexpr int kIndexLockRetries = 1500;  // 2 ms apart: a writer holds it for one row's update

// Raises only a to z. Bytes above 127 pass through unchanged, so the result does not depend on the
// locale.
std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// Strips blanks only, not tabs or line ends. A text of blanks alone becomes empty, which addTag()
// relies on to refuse a blank tag name.
std::string trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// What an index expression sees: the fields of one record.
class RecordContext : public EvalContext {
 public:
  // Holds the caller's objects by reference and the record by bare pointer, so a context may live
  // no longer than they do. eval() builds one on its stack for each evaluation.
  RecordContext(const RecordFormat& f, const Codec& c, const MemoFile* m, const std::string& alias,
                const uint8_t* rec, uint32_t recno)
      : f_(f), c_(c), m_(m), alias_(alias), rec_(rec), recno_(recno) {}
  // An unqualified name matches this table. A qualifier is upper-cased but alias_ is compared as
  // it stands, so the alias has to be given in upper case to match. False means that the name is
  // not known here.
  bool field(std::string_view alias, std::string_view name, Value& out) const override {
    if (!alias.empty() && upper(alias) != alias_) return false;
    int i = f_.fieldIndex(name);
    if (i < 0) return false;
    out = f_.decode(i, rec_, c_, m_);
    return true;
  }
  uint32_t recno(std::string_view) const override { return recno_; }
  // The first byte of a record is its deletion mark. The alias is ignored, as there is only the
  // one record to ask about.
  bool deleted(std::string_view) const override { return rec_[0] == '*'; }

 private:
  const RecordFormat& f_;
  const Codec& c_;
  const MemoFile* m_;
  const std::string& alias_;
  const uint8_t* rec_;
  uint32_t recno_;
};

// Numbers, dates and date-times share 'N' because all three become 8-byte numeric keys. The type
// checks below compare these letters, so they let a date through for a numeric tag. '?' stands for
// null, which compile() and addTag() refuse as the type of a key.
char keyTypeOf(const Value& v) {
  switch (v.type()) {
    case Type::Character: return 'C';
    case Type::Logical: return 'L';
    case Type::Numeric:
    case Type::Date:
    case Type::DateTime: return 'N';
    case Type::Null: break;
  }
  return '?';
}

}  // namespace

// Looks for the index beside the table and gives its path. When there is none it throws if
// mustExist is set, and otherwise gives the name under which one would be created.
std::filesystem::path TableIndex::pathFor(const std::filesystem::path& dbf, bool mustExist) {
  std::filesystem::path folder = dbf.parent_path().empty() ? "." : dbf.parent_path();
  std::error_code ec;
  auto found = Workspace::findFile(folder, dbf.stem().string(), ".cdx");
  // The search needs a folder, so "." stands in for an empty one; the result then drops it again.
  // A table given as "cust.dbf" yields "cust.cdx", not "./cust.cdx".
  if (std::filesystem::exists(found, ec)) return dbf.parent_path().empty() ? found.filename() : found;
  if (mustExist)
    throw Error(kFileNotFound, "structural index " + (folder / (dbf.stem().string() + ".cdx")).string() +
                                   " of table " + dbf.string() + " does not exist");
  std::filesystem::path p = dbf;
  // The new name follows the case of the table's extension: CUST.DBF gives CUST.CDX, while
  // anything other than exactly ".DBF" gives ".cdx".
  p.replace_extension(dbf.extension() == ".DBF" ? ".CDX" : ".cdx");
  return p;
}

TableIndex::TableIndex(std::unique_ptr<CdxFile> f, const RecordFormat& format, const Codec& codec,
                       const MemoFile* memo, std::string alias)
    : file_(std::move(f)), format_(format), codec_(codec), memo_(memo), alias_(std::move(alias)) {}

std::unique_ptr<TableIndex> TableIndex::open(const std::filesystem::path& cdx, const RecordFormat& format,
                                             const Codec& codec, const MemoFile* memo, std::string alias,
                                             bool readOnly) {
  std::unique_ptr<TableIndex> t(
      new TableIndex(CdxFile::open(cdx, readOnly), format, codec, memo, std::move(alias)));
  // Fills tags_ from the file's directory; until this has run, find() and info() know of no tag.
  t->sync();
  return t;
}

std::unique_ptr<TableIndex> TableIndex::create(const std::filesystem::path& cdx, const RecordFormat& format,
                                               const Codec& codec, const MemoFile* memo, std::string alias) {
  std::unique_ptr<TableIndex> t(new TableIndex(CdxFile::create(cdx), format, codec, memo, std::move(alias)));
  t->sync();
  return t;
}

Value TableIndex::eval(const Expression& e, uint32_t recno, const uint8_t* rec) const {
  RecordContext ctx(format_, codec_, memo_, alias_, rec, recno);
  return e.eval(ctx);
}

// Parses the tag's expressions and tries them on a blank record, which shows the key type the file
// does not store. An Error becomes the text in t.broken instead of leaving this method, so one bad
// tag does not keep the others from opening; keyOf(), seekKey() and requireWritable() throw that
// text later.
void TableIndex::compile(IndexedTag& t) const {
  // A tag this engine cannot evaluate is kept, and refuses writes with the reason.
  t.broken.clear();
  t.fastField = -1;
  const CdxTagDef& d = t.tag->def();
  try {
    t.expr = Expression::parse(d.expr);
    t.forExpr.reset();
    if (!d.forExpr.empty()) t.forExpr = Expression::parse(d.forExpr);
    std::vector<uint8_t> blank(static_cast<size_t>(format_.recordLength()));
    format_.blank(blank.data());
    Value v = eval(*t.expr, 0, blank.data());
    t.keyType = keyTypeOf(v);
    if (t.keyType == '?') throw Error(kDataTypeMismatch, "the key is null");
    if (t.forExpr && eval(*t.forExpr, 0, blank.data()).type() != Type::Logical)
      throw Error(kDataTypeMismatch, "the FOR clause " + d.forExpr + " is not logical");
    // cdxKeyOf() makes numeric keys of 8 bytes, so a tag with another length could not hold them.
    if (t.keyType == 'N' && d.keyLength != 8)
      throw Error(kIndexMismatch, "a numeric key of " + std::to_string(d.keyLength) + " bytes");
    // When the key is just a plain character field of the same length, keyOf() can copy the
    // record's bytes without evaluating or converting. A field of 20 bytes with a 20-byte key
    // qualifies; a function of that field does not, since its text names no field. Nullable fields
    // are left out because evaluation may give null for them.
    int fi = format_.fieldIndex(trimmed(d.expr));
    if (t.keyType == 'C' && fi >= 0 && format_.fields()[static_cast<size_t>(fi)].type == 'C' &&
        format_.fields()[static_cast<size_t>(fi)].length == d.keyLength && !format_.fields()[static_cast<size_t>(fi)].nullable)
      t.fastField = fi;
  } catch (const Error& e) {
    t.broken = std::string("tag ") + d.name + " (" + d.expr + ") of " + file_->path().string() +
               " cannot be evaluated: " + e.what();
  }
  // Runs for broken tags too, as their pages still have to be decoded with some fill byte.
  t.tag->setFill(t.keyType == 'C' ? ' ' : '\0');
}

// Brings tags_ in line with the file's directory. The vector is replaced as a whole, so pointers
// from find() and those in moves_ do not outlive a call. version_ goes up even when each tag was
// carried over unchanged.
void TableIndex::sync() {
  std::vector<IndexedTag> next;
  for (const std::string& name : file_->tagNames()) {
    CdxTag* tag = file_->tag(name);
    IndexedTag t;
    auto old = std::find_if(tags_.begin(), tags_.end(), [&](const IndexedTag& o) { return o.name == name; });
    // A compiled tag is kept only if its CdxTag object and both expression texts are the same. A
    // new CdxTag has to go through compile() even with equal texts, because its fill byte is set
    // there. A tag whose key did not parse has no expr and is tried again each time.
    if (old != tags_.end() && old->tag == tag && old->expr && old->expr->text() == tag->def().expr &&
        (old->forExpr ? old->forExpr->text() : std::string()) == tag->def().forExpr) {
      t = std::move(*old);
    } else {
      t.tag = tag;
      t.name = name;
      compile(t);
    }
    next.push_back(std::move(t));
  }
  tags_ = std::move(next);
  ++version_;
}

// Names are stored upper-case, so the argument is trimmed and raised before comparing. The pointer
// is good until the next sync(); nullptr means no such tag.
IndexedTag* TableIndex::find(std::string_view name) {
  std::string u = upper(trimmed(name));
  for (auto& t : tags_)
    if (t.name == u) return &t;
  return nullptr;
}

std::vector<TagInfo> TableIndex::info() const {
  std::vector<TagInfo> r;
  for (const auto& t : tags_) {
    const CdxTagDef& d = t.tag->def();
    TagInfo i;
    i.name = d.name;
    i.expr = d.expr;
    i.forExpr = d.forExpr;
    i.descending = d.descending;
    i.unique = d.unique;
    i.candidate = d.candidate;
    i.keyLength = d.keyLength;
    i.keyType = t.keyType;
    r.push_back(i);
  }
  return r;
}

// One tag that cannot be evaluated bars writes to the whole table, since its entries could not
// follow the rows.
void TableIndex::requireWritable() const {
  for (const auto& t : tags_)
    if (!t.broken.empty()) throw Error(kIndexMismatch, t.broken + "; the table is open for reading only");
}

// Reads nest: only the outermost one takes the shared lock and refreshes, the inner ones just
// count. Inside a write the exclusive lock already covers the read. Each call that returns needs
// one endRead(); after a throw the count is already taken back.
void TableIndex::beginRead() {
  if (readDepth_++ > 0 || writing_) return;
  try {
    file_->lockShared(kIndexLockRetries);
    if (file_->refresh()) sync();
  } catch (...) {
    --readDepth_;
    file_->unlock();
    throw;
  }
}

void TableIndex::endRead() {
  if (--readDepth_ > 0 || writing_) return;
  file_->unlock();
}

// Starts a read over cached pages without the lock. False tells the caller to use beginRead()
// instead. Within a snapshot the change counter is not looked at again. A read that needs a page
// it may not fetch throws CdxNeedLock, and has to be repeated under the lock.
bool TableIndex::beginOptimistic() {
  if (readDepth_ > 0 || writing_ || !(snapshot_ || file_->unchanged())) return false;
  file_->setOptimistic(true);
  optimistic_ = true;
  readDepth_ = 1;  // nested reads need no lock either
  return true;
}

// Lets the beginOptimistic() calls that follow skip the check of the change counter, so they all
// see the index as it is now. Inside a read or write no snapshot is set, and an earlier one is
// dropped.
void TableIndex::beginSnapshot() {
  snapshot_ = false;
  if (readDepth_ > 0 || writing_) return;
  if (!file_->unchanged()) {
    beginRead();  // brings the cache up to date
    endRead();
  }
  snapshot_ = true;
}

void TableIndex::endOptimistic() {
  file_->setOptimistic(false);
  optimistic_ = false;
  // Set to 0 outright, not lowered by one: beginOptimistic() starts only from 0, and nested reads
  // cut short by an exception are cleared along with it.
  readDepth_ = 0;
}

// Takes the exclusive lock first and refreshes after it, so that no other process can change the
// file between the two. On success the write must end in commit(), endWrite() or abandon(); on a
// throw the lock is already released.
void TableIndex::beginWrite(bool requireEvaluable, bool repair) {
  file_->lockExclusive(kIndexLockRetries);
  writing_ = true;
  // The staged moves point into tags_, which sync() may replace just below.
  moves_.clear();
  try {
    if (file_->refresh()) sync();
    if (requireEvaluable) requireWritable();
    // A rebuild is how a damaged file is repaired, so only it goes ahead.
    if (!repair) {
      std::string damage = file_->damage();
      if (!damage.empty()) throw Error(kIoError, damage);
    }
  } catch (...) {
    writing_ = false;
    file_->unlock();
    throw;
  }
}

// Writes the changes and ends the write. On failure abandon() has already dropped them and
// released the lock, so the caller gets the error with no write left open.
void TableIndex::commit() {
  try {
    file_->commit();
  } catch (...) {
    abandon();
    throw;
  }
  writing_ = false;
  file_->unlock();
}

// Ends a write without writing anything: addKeys(), dropKeys() and undoAdd() make their own
// commits. Changes made otherwise need commit() or abandon() instead.
void TableIndex::endWrite() {
  moves_.clear();
  writing_ = false;
  file_->unlock();
}

// Drops uncommitted changes and rebuilds tags_ from what is left. Errors on the way are swallowed
// so that the lock is released whatever happens, and so that commit() can rethrow the error that
// brought it here.
void TableIndex::abandon() {
  moves_.clear();
  try {
    file_->discard();
    sync();
  } catch (...) {
  }
  writing_ = false;
  file_->unlock();
}

// Works out the key of one record. False means that the FOR clause keeps the row out of the tag,
// and key is then left as it was; stage() relies on that to find it still empty.
bool TableIndex::keyOf(const IndexedTag& t, uint32_t recno, const uint8_t* rec, std::string& key) const {
  if (!t.broken.empty()) throw Error(kIndexMismatch, t.broken);
  if (t.forExpr) {
    Value f = eval(*t.forExpr, recno, rec);
    if (f.type() != Type::Logical)
      throw Error(kDataTypeMismatch, "the FOR clause " + t.forExpr->text() + " of tag " + t.name + " is not logical");
    if (!f.logical()) return false;
  }
  int kl = t.tag->keyLength();
  if (t.fastField >= 0) {
    key.assign(reinterpret_cast<const char*>(rec) + format_.slots()[static_cast<size_t>(t.fastField)].offset,
               static_cast<size_t>(kl));
    return true;
  }
  Value v = eval(*t.expr, recno, rec);
  if (keyTypeOf(v) != t.keyType)
    throw Error(kDataTypeMismatch, "the key " + t.expr->text() + " of tag " + t.name + " gives " +
                                       typeName(v.type()) + " for row " + std::to_string(recno));
  if (t.keyType == 'C') {
    std::string bad;
    key.clear();
    if (!codec_.encode(v.str(), key, bad))
      throw Error(kCodePage, "the key of tag " + t.name + " holds " + bad + ", which code page " +
                                 codePageName(codec_.codePage()) + " cannot hold");
    // Cut or padded only after conversion, because the key length counts bytes of the code page.
    // With a length of 5, "AB" becomes "AB" and three blanks, and "ABCDEFG" becomes "ABCDE".
    key.resize(static_cast<size_t>(kl), ' ');
  } else {
    key = cdxKeyOf(v, kl);
  }
  return true;
}

std::optional<std::string> TableIndex::seekKey(const IndexedTag& t, const Value& v, bool exact) const {
  std::string key;
  if (!seekKey(t, v, exact, key)) return std::nullopt;
  return key;
}

// Turns a sought value into key bytes. False means that the code page cannot hold the text, so no
// key can equal it; unlike in keyOf(), that is an answer and not an error.
bool TableIndex::seekKey(const IndexedTag& t, const Value& v, bool exact, std::string& key) const {
  if (!t.broken.empty()) throw Error(kIndexMismatch, t.broken);
  if (keyTypeOf(v) != t.keyType)
    throw Error(kDataTypeMismatch, "a " + std::string(typeName(v.type())) + " value cannot be sought in tag " +
                                       t.name + " of " + file_->path().string());
  int kl = t.tag->keyLength();
  if (t.keyType != 'C') {
    key = cdxKeyOf(v, kl);
    return true;
  }
  std::string& bad = badBuf_;
  if (!codec_.encode(v.str(), key, bad)) return false;
  if (key.size() > static_cast<size_t>(kl)) key.resize(static_cast<size_t>(kl));
  // An exact seek compares whole keys and needs the blanks. Otherwise the text stays short and
  // serves as a prefix: "AB" then also finds "ABC".
  if (exact) key.resize(static_cast<size_t>(kl), ' ');
  return true;
}

// Gives the key as a value in the form the tag holds it. Character results go to the code page,
// are cut or padded, and come back: in a 5-byte tag "AB" returns with three trailing blanks.
Value TableIndex::keyValue(const IndexedTag& t, uint32_t recno, const uint8_t* rec) const {
  if (!t.broken.empty()) throw Error(kIndexMismatch, t.broken);
  Value v = eval(*t.expr, recno, rec);
  if (t.keyType != 'C' || v.type() != Type::Character) return v;
  std::string key, bad;
  codec_.encode(v.str(), key, bad);
  key.resize(static_cast<size_t>(t.tag->keyLength()), ' ');
  return Value(codec_.decode(key));
}

// Works out what a row's change means for each tag and leaves the trees untouched. Key errors and
// uniqueness violations are therefore thrown before anything has to be undone. A null oldBytes
// stands for a new row, which has no old keys.
void TableIndex::stage(uint32_t recno, const uint8_t* oldBytes, const uint8_t* newBytes, const RowReader& readRow) {
  std::vector<Move>& moves = moves_;
  moves.clear();
  staleUnique_.clear();
  movesRecno_ = recno;
  std::vector<uint8_t> other;
  for (auto& t : tags_) {
    Move m{&t, false, false, {}, {}};
    if (oldBytes) m.had = keyOf(t, recno, oldBytes, m.oldKey);
    m.has = keyOf(t, recno, newBytes, m.newKey);
    // Nothing to do when the key stays the same, or when the FOR clause leaves the row out both
    // before and after: both keys are then empty.
    if (m.had == m.has && m.oldKey == m.newKey) continue;
    if (m.has && t.tag->def().unique) {
      // The key's entry of another row counts only while that row still holds
      // the key; one a stopped writer left goes, so the row takes its place.
      for (auto c = t.tag->lowerBound(m.newKey, 0); c.valid && c.key == m.newKey; t.tag->next(c)) {
        if (c.recno == recno) continue;
        std::string k;
        // Without a row reader each entry found counts as valid. With one, the row must be
        // readable and still give this key.
        bool holds = !readRow || (readRow(c.recno, other) && keyOf(t, c.recno, other.data(), k) && k == m.newKey);
        if (!holds) {
          // Only noted here, as erasing would change the tree under the cursor c; addKeys() does
          // it.
          staleUnique_.push_back({&t, c.key, c.recno});
          continue;
        }
        if (t.tag->def().candidate)
          throw Error(kUniqueViolation, "Uniqueness of index " + t.name + " is violated: row " +
                                            std::to_string(c.recno) + " of " + file_->path().string() +
                                            " holds the same key");
        break;
      }
    }
    moves.push_back(std::move(m));
  }
}

// First half of a staged change: stale entries go, new keys come, in one commit. With always set
// it commits even if nothing changed, which still raises the change counter.
void TableIndex::addKeys(bool always) {
  bool any = always;
  for (auto& s : staleUnique_) any |= s.t->tag->erase(s.key, s.recno);
  staleUnique_.clear();
  for (auto& m : moves_)
    if (m.has) {
      m.t->tag->insert(m.newKey, movesRecno_);
      any = true;
    }
  if (any) file_->commit(CdxFile::Order::Inserts);
}

// Second half: takes out the old keys in a commit of its own. When it follows addKeys(), a row
// going from key A to B is for a moment under both, never under neither.
void TableIndex::dropKeys() {
  for (auto& m : moves_)
    if (m.had) m.t->tag->erase(m.oldKey, movesRecno_);
  file_->commit(CdxFile::Order::Erases);
}

// Takes back the new keys of addKeys(). The old keys are still there as long as dropKeys() has not
// run. Stale entries that addKeys() removed are not put back.
void TableIndex::undoAdd() {
  bool any = false;
  for (auto& m : moves_)
    if (m.has) any |= m.t->tag->erase(m.newKey, movesRecno_);
  if (any) file_->commit(CdxFile::Order::Erases);
}

// Gathers the keys of the rows in memory, then has the tree built from them. They cannot be handed
// over one by one, because the length of a character key is known only after the last row.
void TableIndex::addTag(const TagSpec& tagSpec, const RowSource& rows) {
  std::string name = upper(trimmed(tagSpec.name));
  if (name.empty() || name.size() > 10)
    throw Error(kInvalidArgument, "tag name \"" + tagSpec.name + "\" must have 1 to 10 characters");
  // Evaluate on a blank record for the type and length, as xBase does.
  CdxTagDef def;
  def.name = name;
  def.expr = trimmed(tagSpec.expr);
  def.forExpr = trimmed(tagSpec.forExpr);
  def.descending = tagSpec.descending;
  // A candidate tag must count as unique too: stage() looks for other holders of a key only in
  // unique tags.
  def.unique = tagSpec.unique || tagSpec.candidate;
  def.candidate = tagSpec.candidate;
  Expression e = Expression::parse(def.expr);
  std::optional<Expression> fe;
  if (!def.forExpr.empty()) fe = Expression::parse(def.forExpr);
  std::vector<uint8_t> blank(static_cast<size_t>(format_.recordLength()));
  format_.blank(blank.data());
  Value v = eval(e, 0, blank.data());
  char type = keyTypeOf(v);
  if (type == '?') throw Error(kDataTypeMismatch, "the key " + def.expr + " of tag " + name + " is null");
  if (fe && eval(*fe, 0, blank.data()).type() != Type::Logical)
    throw Error(kDataTypeMismatch, "the FOR clause " + def.forExpr + " of tag " + name + " is not logical");
  int fi = format_.fieldIndex(def.expr);
  // Unlike compile(), this asks for no matching length, since the key length is taken from the
  // field below.
  bool fast = type == 'C' && fi >= 0 && format_.fields()[static_cast<size_t>(fi)].type == 'C' &&
              !format_.fields()[static_cast<size_t>(fi)].nullable;
  // Keys of the rows; a character key is as long as the longest of the blank
  // row and the rows, so that no key of the rows is cut.
  std::vector<std::pair<std::string, uint32_t>> entries;
  def.keyLength = type == 'C' ? 0 : type == 'L' ? 1 : 8;
  def.fill = type == 'C' ? ' ' : '\0';
  auto charKey = [&](const Value& kv, uint32_t recno, std::string& key) {
    std::string bad;
    key.clear();
    if (!codec_.encode(kv.str(), key, bad))
      throw Error(kCodePage, "the key of tag " + name + " holds " + bad + " in row " + std::to_string(recno) +
                                 ", which code page " + codePageName(codec_.codePage()) + " cannot hold");
  };
  if (type == 'C') {
    std::string k;
    charKey(v, 0, k);
    def.keyLength = fast ? format_.fields()[static_cast<size_t>(fi)].length : static_cast<int>(k.size());
  }
  rows([&](uint32_t recno, const uint8_t* rec) {
    if (fe) {
      Value fv = eval(*fe, recno, rec);
      if (fv.type() != Type::Logical)
        throw Error(kDataTypeMismatch, "the FOR clause " + def.forExpr + " of tag " + name + " is not logical");
      if (!fv.logical()) return;
    }
    std::string key;
    if (fast) {
      key.assign(reinterpret_cast<const char*>(rec) + format_.slots()[static_cast<size_t>(fi)].offset,
                 static_cast<size_t>(def.keyLength));
    } else {
      Value kv = eval(e, recno, rec);
      if (keyTypeOf(kv) != type)
        throw Error(kDataTypeMismatch, "the key " + def.expr + " of tag " + name + " gives " +
                                           typeName(kv.type()) + " for row " + std::to_string(recno));
      if (type == 'C') {
        charKey(kv, recno, key);
        // If the blank row gives 0 bytes and the rows give "Ann" and "Robert", the length grows
        // from 0 to 3 to 6.
        def.keyLength = std::max(def.keyLength, static_cast<int>(key.size()));
      } else {
        key = cdxKeyOf(kv, def.keyLength);
      }
    }
    entries.emplace_back(std::move(key), recno);
  });
  // The same range that cdxReadTagHeader() accepts. A length of 0 comes up when the blank row and
  // all rows give empty text.
  if (def.keyLength < 1 || def.keyLength > 240)
    throw Error(kInvalidArgument, "the key " + def.expr + " of tag " + name + " is " +
                                      std::to_string(def.keyLength) + " bytes long; 1 to 240 are allowed");
  size_t i = 0;
  file_->createTag(def, [&](std::string& k, uint32_t& r) {
    if (i >= entries.size()) return false;
    k = std::move(entries[i].first);
    // Shorter keys are padded here, once the final length is known. Rows written later may give
    // longer keys, which keyOf() cuts to this length.
    k.resize(static_cast<size_t>(def.keyLength), def.fill);
    r = entries[i].second;
    ++i;
    return true;
  });
  sync();
}

void TableIndex::deleteTag(std::string_view name) {
  if (!find(name)) throw Error(kIndexMismatch, "index tag " + std::string(name) + " does not exist in " +
                                                   file_->path().string());
  file_->deleteTag(upper(trimmed(name)));
  sync();
}

// Rebuilds each tag from the rows. It refuses at once if any tag cannot be evaluated, as the
// damage mark may be cleared only when all of them are rebuilt.
void TableIndex::reindex(const RowSource& rows) {
  requireWritable();
  std::vector<IndexedTag*> all;
  for (auto& t : tags_) all.push_back(&t);
  std::vector<std::pair<CdxTagDef, IndexedTag*>> defs;
  // The definition is copied, so that createTag() does not read it from the very tag it is
  // rebuilding.
  for (auto* t : all) defs.emplace_back(t->tag->def(), t);
  // One pass over the rows for every tag.
  std::vector<std::vector<std::pair<std::string, uint32_t>>> entries(defs.size());
  rows([&](uint32_t recno, const uint8_t* rec) {
    for (size_t i = 0; i < defs.size(); ++i) {
      std::string k;
      if (keyOf(*defs[i].second, recno, rec, k)) entries[i].emplace_back(std::move(k), recno);
    }
  });
  for (size_t i = 0; i < defs.size(); ++i) {
    size_t at = 0;
    auto& v = entries[i];
    file_->createTag(defs[i].first, [&](std::string& k, uint32_t& r) {
      if (at >= v.size()) return false;
      k = std::move(v[at].first);
      r = v[at].second;
      ++at;
      return true;
    });
    // Gives up each tag's keys as soon as its tree is built, so that memory falls as the loop goes
    // on.
    v.clear();
    v.shrink_to_fit();
  }
  sync();
  file_->clearDamage();  // every tag rebuilt (the writes follow at commit)
}

// Checks the structure of the file, then compares each tag with the rows in both directions. The
// rows are read once for each tag that can be evaluated. With a null stale, leftover entries are
// reported among the problems.
std::vector<std::string> TableIndex::check(const RowSource& rows, std::vector<std::string>* stale) {
  std::vector<std::string> out;
  for (auto& s : file_->check()) out.push_back(s);
  for (auto& t : tags_) {
    if (!t.broken.empty()) {
      out.push_back(t.broken);
      continue;
    }
    std::map<std::pair<std::string, uint32_t>, bool> expected;  // entry -> seen
    std::map<uint32_t, std::string> keyOfRow;
    rows([&](uint32_t recno, const uint8_t* rec) {
      std::string k;
      if (keyOf(t, recno, rec, k)) {
        expected[{k, recno}] = false;
        keyOfRow[recno] = k;
      }
    });
    // A unique tag holds the first row of each key when the tag was made; after
    // that row's key changes, xBase leaves the other rows of the key out. So
    // only wrong and duplicate entries count for it, not missing ones.
    bool unique = t.tag->def().unique;
    std::set<std::string> keysSeen;
    std::vector<uint32_t> extra;
    t.tag->walk([&](std::string_view k, uint32_t recno) {
      std::string key(k);
      auto it = expected.find({key, recno});
      if (it != expected.end())
        it->second = true;
      else
        extra.push_back(recno);
      keysSeen.insert(key);
      return true;
    });
    std::set<uint32_t> missing;
    for (auto& [entry, seen] : expected) {
      if (seen) continue;
      if (unique) continue;
      missing.insert(entry.second);
      out.push_back("tag " + t.name + ": row " + std::to_string(entry.second) + " is missing");
    }
    // An entry of a row that is also under its key as it is now (or has no
    // key, or is no row) is what a writer stopped half way leaves: readers
    // pass over it. Only the caller who asks hears of it.
    for (uint32_t recno : extra) {
      auto row = keyOfRow.find(recno);
      std::string what = "tag " + t.name + ": row " + std::to_string(recno) +
                         (row == keyOfRow.end() ? " should not be in the tag" : " is under a key it no longer has");
      // Say row 7 went from key A to B. If the tag holds both entries, A is merely stale. If it
      // holds only A, the row is missing under B, and the entry under A counts as a problem as
      // well.
      if (missing.count(recno) || !stale)
        out.push_back(what);
      else
        stale->push_back(what + " (a stale entry, passed over by readers)");
    }
  }
  return out;
}

}  // namespace xbase
