/*
 * Builds a session event and, when it carries a message block, fills the message length, type,
 * payload pointer and payload length from that block's header.
 */
#include "network/Network_NetworkEvent.h"
#include "network/Network_MessageHeader.h"

namespace Network
{

NetworkEvent::NetworkEvent(EventKind eventKind, Beck_Session* eventSession, EventHandler eventHandler, std::int32_t id,
                           NetSocket* record, const NetAddress& endpoint, std::uint8_t* block, bool eventFailed)
    : handler(eventHandler), message(block), kind(eventKind), session(eventSession), socketId(id), socketRecord(record),
      address(endpoint), failed(eventFailed)
{
    if (!block)
        return;
    const MessageHeader header = MessageHeader::Read(block);
    messageLength = header.length;
    messageType = header.type;
    payload = block + MessageHeader::kSize;
    // A header length below MessageHeader::kSize gives a payload length of 0 rather than a wrapped
    // unsigned value.
    payloadLength = header.length >= MessageHeader::kSize ? header.length - static_cast<std::uint32_t>(MessageHeader::kSize) : 0;
}

void NetworkEvent::ForgetMessage()
{
    // messageType is kept.
    message = nullptr;
    messageLength = 0;
    payload = nullptr;
    payloadLength = 0;
}

} // namespace Network
