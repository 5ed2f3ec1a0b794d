/*
 * Forwards output requests to an installed service; without one, creation yields nullptr and a
 * fixed reason.
 */
#include "Pack_output.h"

namespace sigil {

namespace {
// Not owned, so the service must outlive its installation.
PackOutputService* installedService = nullptr;
}

std::unique_ptr<PackOutput> CreatePackOutput(const std::string& path) {
    return installedService ? installedService->Create(path) : nullptr;
}

std::string WhyPackOutputNotCreated(const std::string& path) {
    return installedService ? installedService->WhyNotCreated(path) : "no file can be created";
}

PackOutputService* InstallPackOutputService(PackOutputService* service) {
    PackOutputService* previous = installedService;
    installedService = service;
    return previous;
}

}  // namespace sigil
