// Writing a line batch into its shared buffer: the strategic map refills a
// whole layer whenever a route or link is added or removed, so the fill must
// cost little more than copying the bytes.  Compare each fill with the
// one-memcpy baseline of the same 96,000 bytes into the same locked buffer.
#include "BatchLine.h"
#include "LineBatch.h"
#include "LinesManager.h"
#include "WideBatchLine.h"

#include "HeadlessEngine.h"

#include <OgreHardwareBufferManager.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr std::size_t BYTES = LinesManager::BUFFER_VERTICES * LineBatch::VERTEX_SIZE;

struct Scene
{
    HeadlessEngine engine;
    Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        LineBatch::VERTEX_SIZE, LinesManager::BUFFER_VERTICES, Ogre::HardwareBuffer::HBU_STATIC, false);
    std::vector<std::unique_ptr<LineShape>> lines;
    std::unique_ptr<LineBatch> batch = std::make_unique<LineBatch>("bench", buffer, "");

    void add(LineShape* line)
    {
        lines.emplace_back(line);
        batch->addLine(line, false);
    }
    ~Scene()
    {
        batch.reset();
        lines.clear();
    }
};

void BM_MemcpyIntoLockedBuffer(benchmark::State& state)
{
    Scene scene;
    const std::vector<unsigned char> source(BYTES, 7);
    for (auto _ : state)
    {
        void* target = scene.buffer->lock(0, BYTES, Ogre::HardwareBuffer::HBL_WRITE_ONLY);
        std::memcpy(target, source.data(), BYTES);
        scene.buffer->unlock();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(BYTES));
}
BENCHMARK(BM_MemcpyIntoLockedBuffer);

// Zone borders: 2,000 thin lines of two vertices.
void BM_FillThinLines(benchmark::State& state)
{
    Scene scene;
    for (int i = 0; i < 2000; ++i)
        scene.add(new BatchLine(Ogre::Vector3(float(i), 0, 0), Ogre::Vector3(float(i), 0, 10), 5,
                                Ogre::ColourValue::White));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.batch->fillBuffer(0));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(BYTES));
}
BENCHMARK(BM_FillThinLines);

// The same lines, one of which changes colour before each fill: the batch
// that changed gathers its lines again before it writes.
void BM_FillThinLinesAfterAChange(benchmark::State& state)
{
    Scene scene;
    std::vector<BatchLine*> lines;
    for (int i = 0; i < 2000; ++i)
    {
        lines.push_back(new BatchLine(Ogre::Vector3(float(i), 0, 0), Ogre::Vector3(float(i), 0, 10), 5,
                                      Ogre::ColourValue::White));
        scene.add(lines.back());
    }
    std::size_t changed = 0;
    for (auto _ : state)
    {
        BatchLine* line = lines[changed++ % lines.size()];
        line->setColour(changed % 2 != 0 ? Ogre::ColourValue::Red : Ogre::ColourValue::White);
        line->rebuild();
        benchmark::DoNotOptimize(scene.batch->fillBuffer(0));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(BYTES));
}
BENCHMARK(BM_FillThinLinesAfterAChange);

// A thin line that can be emptied and filled again, so that a batch's vertex
// count changes without lines coming or going.
class TogglingLine : public LineShape
{
public:
    explicit TogglingLine(float x) : mX(x) {}
    void toggle()
    {
        mShown = !mShown;
        rebuild();
    }
    void rebuild() override
    {
        clearVertices();
        if (mShown)
            appendVertices({{Ogre::Vector3(mX, 0, 0), 0xffffffff, 0, 0}, {Ogre::Vector3(mX, 0, 10), 0xffffffff, 0, 5}});
    }

private:
    float mX;
    bool mShown = true;
};

// 2,000 thin lines, one of which is emptied or filled again before each fill:
// the batch places and gathers all its lines afresh.
void BM_FillThinLinesAfterACountChange(benchmark::State& state)
{
    Scene scene;
    std::vector<TogglingLine*> lines;
    for (int i = 0; i < 2000; ++i)
    {
        lines.push_back(new TogglingLine(float(i)));
        scene.add(lines.back());
    }
    std::size_t changed = 0;
    for (auto _ : state)
    {
        lines[(changed++ / 2) % lines.size()]->toggle();
        benchmark::DoNotOptimize(scene.batch->fillBuffer(0));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(BYTES));
}
BENCHMARK(BM_FillThinLinesAfterACountChange);

// Routes: 666 bands of six vertices and two thin lines.
void BM_FillWideLines(benchmark::State& state)
{
    Scene scene;
    for (int i = 0; i < 666; ++i)
        scene.add(new WideBatchLine(4, 1, Ogre::Vector3(float(i), 0, 0), Ogre::Vector3(float(i), 0, 10),
                                    Ogre::Vector3::UNIT_Y));
    for (int i = 0; i < 2; ++i)
        scene.add(new BatchLine(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X, 1, Ogre::ColourValue::White));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.batch->fillBuffer(0));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(BYTES));
}
BENCHMARK(BM_FillWideLines);
}
