#pragma once
// Windows has no file modes: what the user alone may open carries a DACL that says so.
#include <windows.h>

#include "lib/core/result.hpp"

namespace corvane::platform {

/// A security descriptor whose DACL is protected (nothing inherited from the parent folder) and has
/// one entry: full access for the user this process runs as. The user's own SID rather than the
/// "owner rights" one, which would also take the owner's implicit right to change the DACL.
class OwnerOnlyDescriptor {
public:
    enum class For { File, Folder };  ///< a folder's entry is also inherited by what it will hold
    static Result<OwnerOnlyDescriptor> make(For what);

    OwnerOnlyDescriptor(OwnerOnlyDescriptor&& other) noexcept : descriptor_(other.descriptor_) {
        other.descriptor_ = nullptr;
    }
    OwnerOnlyDescriptor& operator=(OwnerOnlyDescriptor&&) = delete;
    ~OwnerOnlyDescriptor();

    PSECURITY_DESCRIPTOR descriptor() const { return descriptor_; }

private:
    explicit OwnerOnlyDescriptor(PSECURITY_DESCRIPTOR descriptor) : descriptor_(descriptor) {}
    PSECURITY_DESCRIPTOR descriptor_;
};

}  // namespace corvane::platform
