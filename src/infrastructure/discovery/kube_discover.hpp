#pragma once

#include <string>
#include <vector>

#include "infrastructure/discovery/discovery_environment.hpp"
#include "infrastructure/inventory/cluster.hpp"

namespace tessak {

// Every context of the kubeconfig files named by KUBECONFIG and of the files in ~/.kube, as
// clusters to import, in the order found and without de-duplication. Never fails: whatever
// cannot be read is left out.
std::vector<Cluster> discover_kube_clusters(const DiscoveryEnvironment& environment, const std::string& created_at);

}  // namespace tessak
