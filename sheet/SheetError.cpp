#include "sheet/SheetError.h"

#include <cstring>
#include <utility>

namespace sheet {
namespace {

std::string fileErrorText(const std::string& operation, const std::string& path,
                          const std::string& reason) {
  // "open for writing" reads "Cannot open <path> for writing: ...".
  const std::size_t space = operation.find(' ');
  const std::string verb = operation.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : operation.substr(space);
  return "Cannot " + verb + " " + path + rest + ": " + reason;
}

}  // namespace

std::string FileError::describe(int code) {
  if (code == kShortWrite) return "Disk full";
  return std::strerror(code);
}

FileError::FileError(std::string operation, std::string path, int code, std::string detail)
    : std::runtime_error(fileErrorText(operation, path, detail.empty() ? describe(code) : detail)),
      operation_(std::move(operation)),
      path_(std::move(path)),
      code_(code),
      reason_(detail.empty() ? describe(code) : std::move(detail)) {}

NotASheetError::NotASheetError(std::string path, std::string reason)
    : std::runtime_error("Cannot open " + path + ": " + reason),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

}  // namespace sheet
