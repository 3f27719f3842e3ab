/*
 * Tests address storage and socket error mapping. Host lookup is swapped through LookupScope so
 * name resolution is deterministic. The tests check the stored byte layout, the host text, the
 * queries, resolving with a null host, and equality, then MapSocketError's translation of errno
 * values. ResolveTest runs one body over a table of host, port and expected bytes.
 */
#include "network/Network_NetAddress.h"
#include "network/Network_SocketErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace
{

using Bytes16 = Network::NetAddress::Bytes;

// Installs a lookup for one test and puts the previous one back.
class LookupScope
{
public:
    // SetHostLookup answers the previous function, which is kept and restored by the destructor.
    // Nested scopes restore correctly only when destroyed in reverse order.
    explicit LookupScope(Network::HostLookupFunction lookup) : previous(Network::SetHostLookup(lookup)) {}
    ~LookupScope() { Network::SetHostLookup(previous); }

private:
    Network::HostLookupFunction previous;
};

// Fails for every name, so a host given only as a name resolves to nothing.
bool NothingResolves(const char*, unsigned int*)
{
    return false;
}

// Knows one name: "gamehost" is 127.0.0.9.
bool OneKnownHost(const char* name, unsigned int* address)
{
    if (std::strcmp(name, "gamehost") != 0)
        return false;
    const std::uint8_t bytes[4] = {127, 0, 0, 9};
    std::memcpy(address, bytes, 4);
    return true;
}

// `bytes` is the expected stored layout: family 2 in byte 0, the port big-endian in bytes 2 and 3,
// then the four address bytes, with the rest zero.
struct ResolveCase
{
    const char* host;
    std::uint16_t port;
    Bytes16 bytes;
    const char* text;
};

class ResolveTest : public testing::TestWithParam<ResolveCase>
{
};

TEST_P(ResolveTest, StoresTheBytesAsTheyTravel)
{
    LookupScope scope(&OneKnownHost);
    const ResolveCase& test = GetParam();
    Network::NetAddress address(test.host, test.port);
    EXPECT_EQ(address.GetBytes(), test.bytes);
    EXPECT_EQ(address.GetHostText(), Core::String(test.text));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ResolveTest,
    testing::Values(ResolveCase{"10.0.0.7", 4000, {2, 0, 0x0F, 0xA0, 10, 0, 0, 7}, "10.0.0.7"},
                    ResolveCase{"127.0.0.1", 3000, {2, 0, 0x0B, 0xB8, 127, 0, 0, 1}, "127.0.0.1"},
                    ResolveCase{"127.0.0.1", 32767, {2, 0, 0x7F, 0xFF, 127, 0, 0, 1}, "127.0.0.1"},
                    ResolveCase{"127.0.0.1", 32768, {2, 0, 0, 0, 127, 0, 0, 1}, "127.0.0.1"},
                    ResolveCase{"127.0.0.1", 40000, {2, 0, 0, 0, 127, 0, 0, 1}, "127.0.0.1"},
                    ResolveCase{"127.0.0.1", 65535, {2, 0, 0, 0, 127, 0, 0, 1}, "127.0.0.1"},
                    ResolveCase{"127.0.0.1", 0, {2, 0, 0, 0, 127, 0, 0, 1}, "127.0.0.1"},
                    ResolveCase{"255.255.255.255", 1, {2, 0, 0, 1, 0, 0, 0, 0}, "255.255.255.255"},
                    ResolveCase{"127.255.255.255", 3000, {2, 0, 0x0B, 0xB8, 127, 255, 255, 255}, "127.255.255.255"},
                    ResolveCase{"gamehost", 1, {2, 0, 0, 1, 127, 0, 0, 9}, "gamehost"},
                    ResolveCase{"no.such.host", 5, {2, 0, 0, 5, 0, 0, 0, 0}, "no.such.host"},
                    ResolveCase{nullptr, 80, {2, 0, 0, 80, 0, 0, 0, 0}, ""}));

TEST(NetAddressTest, AnUnresolvableNameGivesTheAnyAddressAndKeepsItsText)
{
    // With lookup failing, the port and text survive while the address is 0.
    LookupScope scope(&NothingResolves);
    Network::NetAddress address("gamehost", 4000);
    EXPECT_EQ(address.GetAddress(), 0u);
    EXPECT_EQ(address.GetPort(), 4000);
    EXPECT_EQ(address.GetHostText(), Core::String("gamehost"));
}

TEST(NetAddressTest, DefaultIsTheAnyAddressOnPortZero)
{
    Network::NetAddress address;
    // Only the family byte is set. ToString writes "host : port", so an empty host gives " : 0".
    EXPECT_EQ(address.GetBytes(), (Bytes16{2}));
    EXPECT_EQ(address.GetHostText(), Core::String(""));
    EXPECT_EQ(address.ToString(), Core::String(" : 0"));
}

TEST(NetAddressTest, QueriesAnswerTheStoredAddress)
{
    Network::NetAddress address("10.0.0.7", 4000);
    // Indices 1 to 4 answer the dotted bytes in order. Index 0, index 5 and -1 all answer 0 here.
    const int indices[] = {0, 1, 2, 3, 4, 5, -1};
    const int bytes[] = {0, 10, 0, 0, 7, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(address.GetAddressByte(indices[i]), bytes[i]) << indices[i];
    EXPECT_EQ(address.ToString(), Core::String("10.0.0.7 : 4000"));
    EXPECT_EQ(address.GetPort(), 4000);
    const sockaddr_in native = address.GetSockAddr();
    EXPECT_EQ(native.sin_family, AF_INET);
    EXPECT_EQ(ntohs(native.sin_port), 4000);
    // The native address equals GetAddress, so GetAddress holds network byte order.
    EXPECT_EQ(native.sin_addr.s_addr, address.GetAddress());
}

TEST(NetAddressTest, ResolvingANullHostKeepsTheTextAndUpdateWritesTheDottedForm)
{
    Network::NetAddress address("gamehost", 7);
    // No lookup is installed here, and the result has address 0. A null host changes the port but
    // keeps the old text.
    Network::NetAddress::Resolve(nullptr, 9, address);
    EXPECT_EQ(address.GetHostText(), Core::String("gamehost"));
    EXPECT_EQ(address.GetAddress(), 0u);
    EXPECT_EQ(address.GetPort(), 9);
    // SetBytes copies the bytes but leaves the text alone, and UpdateHostText then writes the
    // dotted form.
    address.SetBytes(Network::NetAddress("192.168.0.2", 4000).GetBytes().data());
    address.UpdateHostText();
    EXPECT_EQ(address.ToString(), Core::String("192.168.0.2 : 4000"));
}

TEST(NetAddressTest, EqualityComparesPortAndAddressOnly)
{
    struct Case
    {
        Network::NetAddress a, b;
        bool equal;
    };
    // Differs from the plain address only in its text.
    Network::NetAddress renamed("127.0.0.1", 3000);
    renamed.SetHostText("localhost");
    Network::NetAddress otherFamily("127.0.0.1", 3000);
    Bytes16 bytes = otherFamily.GetBytes();
    // Changes only the family byte, yet the expected result is still equal.
    bytes[0] = 10;
    otherFamily.SetBytes(bytes.data());
    // The last case is equal because ports from 32768 up are stored as zero, as the resolve table
    // shows.
    const Case cases[] = {{Network::NetAddress("127.0.0.1", 3000), renamed, true},
                          {Network::NetAddress("127.0.0.1", 3000), otherFamily, true},
                          {Network::NetAddress("127.0.0.1", 3000), Network::NetAddress("127.0.0.1", 3001), false},
                          {Network::NetAddress("127.0.0.1", 3000), Network::NetAddress("127.0.0.2", 3000), false},
                          {Network::NetAddress("127.0.0.1", 40000), Network::NetAddress("127.0.0.1", 0), true}};
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.a == test.b, test.equal) << test.a.ToString().ToStd() << " / " << test.b.ToString().ToStd();
        EXPECT_EQ(test.a != test.b, !test.equal);
    }
}

TEST(SocketErrorTest, MapsErrnoOntoTheCodesActedOn)
{
    // EAGAIN, EWOULDBLOCK and EINPROGRESS share one code, and ECONNRESET and EPIPE share another.
    // ECONNREFUSED and EBADF show that an unlisted errno is returned unchanged.
    const std::pair<int, int> cases[] = {{EAGAIN, 10035},      {EWOULDBLOCK, 10035}, {EINPROGRESS, 10035},
                                         {ECONNABORTED, 10053}, {ECONNRESET, 10054},  {EPIPE, 10054},
                                         {ECONNREFUSED, ECONNREFUSED}, {EBADF, EBADF}};
    for (const auto& [error, code] : cases)
        EXPECT_EQ(Network::MapSocketError(error), code) << error;
}

} // namespace
