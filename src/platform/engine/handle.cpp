#include "platform/engine/handle.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace Engine {

void ThrowEmptyHandle(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    const std::string name = status == 0 && readable ? readable.get() : type.name();
    throw std::logic_error("Dereferenced an empty Handle<" + name +
                           ">: its target was destroyed or never set");
}

}  // namespace Engine
