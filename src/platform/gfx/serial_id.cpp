#include "platform/gfx/serial_id.hpp"

namespace tavro::gfx {

SerialId newSerialId() {
    static SerialId next = 0;  // everything runs on the host's one thread
    return ++next;
}

}  // namespace tavro::gfx
