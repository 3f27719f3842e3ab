#pragma once
// Runs test code inside a private user and network namespace: a forked child that unshares
// CLONE_NEWUSER and CLONE_NEWNET and brings its loopback up, so its traffic can reach nothing
// outside. Optionally a second namespace, joined to the first by a veth pair, plays a second
// machine: the first end is 10.213.7.1/24, the second 10.213.7.2/24, both with broadcast
// 10.213.7.255. Inside, the EMBERHOLD_NET_* address variables are cleared, so sessions use
// the namespace's own interfaces. Bodies answer "" for success or what went wrong; results come
// back through a pipe.
//
//     const auto outcome = NetworkTesting::RunInNetworkNamespace([] { return std::string(); });
//     if (!outcome.ran)
//         GTEST_SKIP() << outcome.skipReason;
//     EXPECT_EQ(outcome.failure, "");

#include <chrono>
#include <functional>
#include <string>

namespace NetworkTesting
{

inline constexpr const char* kNamespaceHostAddress = "10.213.7.1";
inline constexpr const char* kNamespacePeerAddress = "10.213.7.2";
inline constexpr const char* kNamespaceBroadcastAddress = "10.213.7.255";

struct NamespaceOutcome
{
    bool ran = false;        // false: the kernel refused the namespaces (skipReason says why)
    std::string skipReason;
    std::string failure;     // empty when every body succeeded
};

using NamespaceBody = std::function<std::string()>;

// `body` runs in the first namespace; `peer` (when given) at the same time in the second.
NamespaceOutcome RunInNetworkNamespace(const NamespaceBody& body, const NamespaceBody& peer = nullptr,
                                       std::chrono::seconds timeout = std::chrono::seconds(60));

} // namespace NetworkTesting
