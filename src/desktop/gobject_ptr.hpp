#pragma once

#include <glib-object.h>

#include <memory>

#include "common/contained.hpp"

namespace tessak::desktop {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

// Owns one reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes an extra reference to an object owned elsewhere.
template <class T>
GObjectPtr<T> take_ref(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// Posts `work` to the main loop; safe from any thread. The work runs once, later, on the
// thread that runs the default main context; an exception it throws stops at the main loop's
// C frame.
template <class F>
void run_on_main_loop(F work) {
  auto* task = new F(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        run_contained("a main-loop task", *static_cast<F*>(data));
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<F*>(data); });
}

}  // namespace tessak::desktop
