#include "storage/row_cursor.h"

#include <sqlite3.h>

#include "storage/ole_types.h"

namespace {

constexpr const char* kTextPairsType = "velkor text pairs";

void PairOf(sqlite3_context* context, int /*count*/, sqlite3_value** values) {
  const auto* pairs = static_cast<const TextPairs*>(sqlite3_value_pointer(values[0], kTextPairsType));
  sqlite3_int64 number = 0;
  if (pairs != nullptr && sqlite3_value_type(values[1]) == SQLITE_TEXT &&
      sqlite3_value_type(values[2]) == SQLITE_TEXT) {
    const auto text = [](sqlite3_value* value) {
      const auto* p = static_cast<const char*>(sqlite3_value_blob(value));
      return p == nullptr ? std::string_view() : std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(value)));
    };
    if (const std::uint32_t* found = pairs->Find(text(values[1]), text(values[2]))) number = sqlite3_int64{*found} + 1;
  }
  sqlite3_result_int64(context, number);
}

}  // namespace

int AddRowCursorFunctions(sqlite3* handle) {
  return sqlite3_create_function_v2(handle, "velkor_pair_of", 3, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, &PairOf,
                                    nullptr, nullptr, nullptr);
}

RowCursor::RowCursor(CADODataBase& db) : db_(db) {}

RowCursor::RowCursor(CADODataBase& db, std::string_view sql, const std::vector<DbValue>& params) : db_(db) {
  Open(sql, params);
}

RowCursor::~RowCursor() = default;

void RowCursor::Fail(int code, std::string message) {
  failed_ = true;
  errorCode_ = code;
  error_ = std::move(message);
  db_.RecordError(code, error_);
}

bool RowCursor::Open(std::string_view sql, const std::vector<DbValue>& params) {
  statement_.reset();
  onRow_ = false;
  atEnd_ = false;
  failed_ = false;
  error_.clear();
  sql_.assign(sql);
  if (handle_.handle == nullptr) {
    handle_ = db_.AcquireHandle();
    if (handle_.handle == nullptr) {
      // A handle that cannot be opened on a damaged file is told as that damage.
      failed_ = true;
      errorCode_ = handle_.code;
      error_ = handle_.message;
      return false;  // AcquireHandle filled the error record
    }
  }
  int code = 0;
  std::string message;
  statement_ = PrepareBound(handle_.handle, sql, params, code, message);
  if (!statement_) {
    Fail(code, std::move(message));
    return false;
  }
  return true;
}

bool RowCursor::Run(std::string_view sql, const std::vector<DbValue>& params) {
  return statement_ && sql == sql_ ? Rerun(params) : Open(sql, params);
}

bool RowCursor::Rerun(const std::vector<DbValue>& params) {
  onRow_ = false;
  atEnd_ = false;
  failed_ = false;
  error_.clear();
  if (!statement_) {
    Fail(SQLITE_MISUSE, "no statement to run again");
    return false;
  }
  sqlite3_reset(statement_.get());
  sqlite3_clear_bindings(statement_.get());
  int code = 0;
  std::string message;
  if (!BindValues(statement_.get(), params, code, message)) {
    Fail(code, std::move(message));
    return false;
  }
  return true;
}

bool RowCursor::BindTextPairs(int index, const TextPairs& pairs) {
  if (!statement_) {
    Fail(SQLITE_MISUSE, "no statement to bind to");
    return false;
  }
  // The function only reads the pairs.
  const int rc = sqlite3_bind_pointer(statement_.get(), index, const_cast<TextPairs*>(&pairs), kTextPairsType, nullptr);
  if (rc == SQLITE_OK) return true;
  Fail(rc, sqlite3_errmsg(handle_.handle));
  return false;
}

bool RowCursor::Next() {
  if (!statement_ || atEnd_) return false;
  const int rc = sqlite3_step(statement_.get());
  onRow_ = rc == SQLITE_ROW;
  if (onRow_) return true;
  if (rc != SQLITE_DONE) {
    Fail(sqlite3_extended_errcode(handle_.handle), sqlite3_errmsg(handle_.handle));
    statement_.reset();
    return false;
  }
  // Kept for Rerun; the reset ends the read.
  sqlite3_reset(statement_.get());
  atEnd_ = true;
  return false;
}

// A cell of the current row, read through its value: one call into the library per
// cell instead of one per question asked of it (the handle is the calling thread's
// alone, so the value needs no lock of its own). Null without a row.
sqlite3_value* RowCursor::Cell(int column) const {
  return statement_ && onRow_ ? sqlite3_column_value(statement_.get(), column) : nullptr;
}

std::string_view RowCursor::Text(int column) const {
  sqlite3_value* cell = Cell(column);
  if (cell == nullptr) return {};
  // The bytes as stored (the files are UTF-8): sqlite3_value_text would copy each
  // text to end it with a NUL, which a view does not need.
  const auto* p = static_cast<const char*>(sqlite3_value_blob(cell));
  if (p == nullptr) return {};
  return {p, static_cast<std::size_t>(sqlite3_value_bytes(cell))};
}

double RowCursor::Double(int column) const {
  sqlite3_value* cell = Cell(column);
  return cell != nullptr ? sqlite3_value_double(cell) : 0.0;
}

std::string RowCursor::RecordsetErrorText() const {
  return "Query = " + sql_ + "\n" +
         FormatErrorReport("CADORecordset Error", static_cast<std::uint32_t>(errorCode_), error_);
}

double RowCursor::Number(int column) const {
  sqlite3_value* cell = Cell(column);
  if (cell == nullptr) return 0.0;
  if (sqlite3_value_type(cell) == SQLITE_TEXT) return ParseNumberC(Text(column));
  return sqlite3_value_double(cell);
}

std::int64_t RowCursor::Int(int column) const {
  sqlite3_value* cell = Cell(column);
  return cell != nullptr ? sqlite3_value_int64(cell) : 0;
}

bool RowCursor::IsNull(int column) const {
  sqlite3_value* cell = Cell(column);
  return cell == nullptr || sqlite3_value_type(cell) == SQLITE_NULL;
}

RowCursor::CellClass RowCursor::ClassOf(int column) const {
  sqlite3_value* cell = Cell(column);
  if (cell == nullptr) return CellClass::Null;
  switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      return CellClass::Number;
    case SQLITE_TEXT:
      return CellClass::Text;
    case SQLITE_BLOB:
      return CellClass::Blob;
    default:
      return CellClass::Null;
  }
}
