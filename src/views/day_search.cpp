/*
 * Finds trading days from StockInfo: whether a day holds rows, and the newest or oldest SB_Date
 * through one shared bound reader. StoredDayRule wraps these reads in a DayStepRule: its first
 * function gives a bound by direction (negative gives the oldest, else the newest), its second
 * tests one day, and any failed read marks `failed`.
 */
#include "views/day_search.h"

#include "platform/clock.h"
#include "storage/ado_database.h"
#include "storage/ado_recordset.h"
#include "storage/day_range.h"

std::optional<std::string> StoredDayBound(CADODataBase& db, const char* sql, bool* ok) {
  CADORecordset rs(&db);
  const bool opened = rs.Open(sql);
  if (ok != nullptr) *ok = opened;
  // MAX or MIN over an empty table still yields one row with a NULL Day, so the null check, not
  // IsEof, catches that case.
  if (!opened || rs.IsEof() || rs.IsFieldNull("Day")) return std::nullopt;
  std::string day;
  rs.GetFieldValue("Day", day);
  // A day stored with a time of day still steps as its date.
  day = day.substr(0, 10);
  if (day.empty()) return std::nullopt;
  return day;
}

bool HasDayData(CADODataBase& db, const std::string& day, bool* ok) {
  CADORecordset rs(&db);
  const bool opened = rs.Open("SELECT 1 FROM StockInfo WHERE SB_Date = ? LIMIT 1", {day});
  if (ok != nullptr) *ok = opened;
  return opened && !rs.IsEof();
}

std::optional<std::string> NewestStoredDay(CADODataBase& db, bool* ok) {
  return StoredDayBound(db, "SELECT MAX(SB_Date) AS Day FROM StockInfo", ok);
}

std::optional<std::string> OldestStoredDay(CADODataBase& db, bool* ok) {
  return StoredDayBound(db, "SELECT MIN(SB_Date) AS Day FROM StockInfo", ok);
}

DayStepRule StoredDayRule(CADODataBase& db, bool* failed) {
  // Only ever sets the flag, so one failed read stays recorded even when later reads succeed.
  const auto note = [failed](bool ok) {
    if (!ok && failed != nullptr) *failed = true;
  };
  // Both functions hold `db` by reference, so the database must outlive the returned rule.
  return {[&db, note](int direction) {
            bool ok = true;
            std::optional<std::string> day = direction < 0 ? OldestStoredDay(db, &ok) : NewestStoredDay(db, &ok);
            note(ok);
            return day;
          },
          [&db, note](const std::string& day) {
            bool ok = true;
            const bool held = HasDayData(db, day, &ok);
            note(ok);
            return held;
          }};
}
