// Reading a command's JSON arguments without exceptions: each read notes the first argument that is
// missing or of the wrong type, and arguments nobody asked for count as mistakes too (a misspelt
// "railid" must not silently mean "no rail").
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "document/document.h"
#include "json/json.h"

namespace tarvel::editing {

class ArgReader {
 public:
  // `path` names this object in a refusal ("patch" for the patch inside the arguments); empty for
  // the top level. A null value reads as an empty object.
  explicit ArgReader(const Json& object, std::string path = {});

  bool has(std::string_view key) const;  // present and not null

  std::string text(std::string_view key);
  std::optional<std::string> optionalText(std::string_view key);
  double number(std::string_view key);
  std::optional<double> optionalNumber(std::string_view key);
  std::optional<bool> optionalBool(std::string_view key);
  // The object under the key (none when absent or null); anything else is a mistake.
  std::optional<Json> optionalObject(std::string_view key);
  // A point {x, y} of finite numbers.
  std::optional<Point> point(std::string_view key);

  // Marks a key as read without reading it (a value the caller reads itself).
  void accept(std::string_view key);
  // Notes a mistake in an argument found by the caller.
  void fail(std::string_view key);

  // The first mistake: an argument that was given but never read, else the first one missing or of
  // the wrong type. Empty when all is well.
  std::string mistake() const;

  // Adopts a nested reader's mistake (its names are already qualified).
  void absorb(const ArgReader& nested);

 private:
  const Json* find(std::string_view key);
  std::string qualified(std::string_view key) const;

  Json object_;
  std::string path_;
  std::set<std::string, std::less<>> read_;
  std::string mistake_;
};

}  // namespace tarvel::editing
