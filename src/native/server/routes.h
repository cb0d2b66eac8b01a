#pragma once

// The methods the server handles and the handlers they go to.

#include <memory>

#include "native/lsp/service.h"
#include "native/server/backend.h"

namespace quarnel {

lsp::Router make_router(std::shared_ptr<Backend> backend);
// The routes, and the end of the service that abandons the backend's work.
lsp::Service make_service(std::shared_ptr<Backend> backend);

}  // namespace quarnel
