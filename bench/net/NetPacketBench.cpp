// Every tactical command of a network battle is encoded once by its sender and
// decoded by every machine; the largest carry a full 2000-byte chunk.  The
// baseline copies the same bytes twice with memcpy, the least any encoding
// into a send block and back out of a received one can cost.
#include "NetDataPacket.h"
#include "NetMessageFactory.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
const int PACKETS = 10000;

std::vector<NetDataPacket> makePackets()
{
    std::vector<std::uint8_t> payload(NetDataChunk::MAX_DATA);
    std::vector<NetDataPacket> packets;
    packets.reserve(PACKETS);
    for (int i = 0; i < PACKETS; ++i)
    {
        for (std::size_t b = 0; b < payload.size(); ++b)
            payload[b] = static_cast<std::uint8_t>(i + b);
        NetDataChunk chunk;
        chunk.player = static_cast<std::uint8_t>(i % 8);
        chunk.putData(chunk.data, payload.data(), payload.size());
        packets.emplace_back(static_cast<std::uint32_t>(i / 50), static_cast<std::uint16_t>(i % 36), chunk);
        packets.back().pos = i % 50;
    }
    return packets;
}

void BM_EncodeDecodeFullPackets(benchmark::State& state)
{
    const std::vector<NetDataPacket> packets = makePackets();
    std::vector<std::uint8_t> block(packets.front().getSize() + 16);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        for (const NetDataPacket& packet : packets)
        {
            const std::uint8_t* end = packet.write(block.data());
            const auto size = static_cast<std::size_t>(end - block.data());
            const NetMessageRef decoded = NetMessageFactory(block.data(), size);
            benchmark::DoNotOptimize(decoded.get());
            bytes += size;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_EncodeDecodeFullPackets)->Unit(benchmark::kMillisecond);

void BM_MemcpyTwiceBaseline(benchmark::State& state)
{
    // The same encoded bytes, each block copied into a send block and from
    // there into a received one.
    const std::vector<NetDataPacket> packets = makePackets();
    const std::size_t size = packets.front().getSize();
    std::vector<std::uint8_t> encoded(size * packets.size());
    for (std::size_t i = 0; i < packets.size(); ++i)
        packets[i].write(encoded.data() + i * size);
    std::vector<std::uint8_t> block(size);
    std::vector<std::uint8_t> received(size);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < packets.size(); ++i)
        {
            std::memcpy(block.data(), encoded.data() + i * size, size);
            benchmark::ClobberMemory();
            std::memcpy(received.data(), block.data(), size);
            benchmark::DoNotOptimize(received.data());
            bytes += size;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MemcpyTwiceBaseline)->Unit(benchmark::kMillisecond);
}
