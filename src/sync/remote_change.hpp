#pragma once

#include <optional>
#include <string>

#include "common/json/record.hpp"
#include "notebook/notebook_store.hpp"

namespace tessak {

// The sealed payload of one change: the change as its log holds it, and its object's relay id.
struct RemoteChange {
  NotebookChange change;
  std::optional<std::string> object_hash;
};

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<RemoteChange> {
  static constexpr auto record = describe_record<RemoteChange>(
      "RemoteChange", required("change", &RemoteChange::change),
      optional("objectHash", &RemoteChange::object_hash, WhenAbsent::null));
};
}  // namespace tessak::json
