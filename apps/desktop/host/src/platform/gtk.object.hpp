#pragma once
// Ownership helpers for GObject-based types: a reference that is dropped on scope exit, and a
// signal connection that is disconnected on scope exit.
#include <glib-object.h>

#include <memory>

namespace corvane::platform {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

/// Takes a new reference (sinking a floating one) to an object someone else created.
template <typename T>
GObjectPtr<T> retain(T* object) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref_sink(object)));
}

class ScopedSignal {
public:
    ScopedSignal(gpointer instance, const char* signal, GCallback handler, gpointer data)
        : instance_(static_cast<GObject*>(g_object_ref(instance))),
          id_(g_signal_connect(instance, signal, handler, data)) {}
    ~ScopedSignal() {
        if (instance_ && g_signal_handler_is_connected(instance_.get(), id_)) {
            g_signal_handler_disconnect(instance_.get(), id_);
        }
    }
    ScopedSignal(ScopedSignal&&) = default;
    ScopedSignal& operator=(ScopedSignal&&) = default;

private:
    GObjectPtr<GObject> instance_;
    gulong id_ = 0;
};

}  // namespace corvane::platform
