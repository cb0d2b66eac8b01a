#pragma once

// The methods the server handles and the handlers they go to.

#include <memory>

#include "native/lsp/service.h"
#include "native/server/backend.h"

namespace quarnel {

lsp::Router make_router(std::shared_ptr<Backend> backend);

}  // namespace quarnel
