// Writing and reading a save of about 10 MB through a disk file.

#include "core/Core_File.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

// A saved record of the size of a small game object: numbers, a name, a link to the next.
class Record : public Core::Object
{
    CORE_DECLARE_CLASS(Record)
public:
    // Load reads the fields back in exactly the order Save writes them: sixteen floats, then id,
    // name and the next handle. A change to one order without the other makes every later field
    // read the wrong bytes.
    void Save(Core::File& file) override
    {
        for (float value : values)
            Core::WriteFloat(file, value);
        Core::WriteInt32(file, id);
        file << name;
        Core::WriteHandle(file, next);
    }
    void Load(Core::File& file) override
    {
        for (float& value : values)
            Core::ReadFloat(file, value);
        Core::ReadInt32(file, id);
        file >> name;
        Core::ReadHandle(file, next);
    }
    float values[16] = {};
    std::int32_t id = 0;
    Core::String name{"a game object"};
    Core::ObjectHandle<Record> next;
};
CORE_IMPLEMENT_CLASS(Record, "Benchmark::Record")

// 10 MB of records, each about 100 bytes, saved as a list of handles.
constexpr int kRecords = 100000;

std::string SavePath()
{
    // The process id in the file name keeps two benchmark processes running at once from writing
    // the same file.
    return (std::filesystem::temp_directory_path() / ("emberhold_file_benchmark_" + std::to_string(::getpid()))).string();
}

// Builds kRecords records with ids 0 to kRecords - 1 and next left at its default.
std::vector<Core::ObjectHandle<Record>> MakeRecords()
{
    std::vector<Core::ObjectHandle<Record>> records;
    // Reserving up front keeps the vector from reallocating while 100,000 handles are added.
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i)
    {
        records.emplace_back(CORE_NEW Record());
        records.back()->id = i;
    }
    return records;
}

void BM_DiskFileWrite10MB(benchmark::State& state)
{
    auto records = MakeRecords();
    const std::string path = SavePath();
    std::uintmax_t bytes = 0;
    for (auto _ : state)
    {
        Core::DiskFile file(Core::String(path), Core::DiskFile::WriteMode);
        Core::WriteHandleVector(file, records);
        // Both HasFailed and the result of Close are checked, so a failure reported at either
        // point marks the run as failed.
        if (file.HasFailed() || !file.Close())
            state.SkipWithError("write failed");
        // Only the last iteration's file size is kept, and every iteration writes the same data.
        // For example, 100 iterations of a 10,000,000-byte file report 1,000,000,000 bytes
        // processed.
        bytes = std::filesystem::file_size(path);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    std::filesystem::remove(path);
}

void BM_DiskFileRead10MB(benchmark::State& state)
{
    // The file is written once, before timing. The inner scope frees the source records and closes
    // the file before any read starts.
    const std::string path = SavePath();
    {
        auto records = MakeRecords();
        Core::DiskFile file(Core::String(path), Core::DiskFile::WriteMode);
        Core::WriteHandleVector(file, records);
        file.Close();
    }
    const std::uintmax_t bytes = std::filesystem::file_size(path);
    for (auto _ : state)
    {
        // A new vector each iteration means the size check counts only what this read loaded.
        std::vector<Core::ObjectHandle<Record>> records;
        Core::DiskFile file(Core::String(path), Core::DiskFile::ReadMode);
        Core::ReadHandleVector(file, records);
        if (file.HasFailed() || records.size() != kRecords)
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    // The file is removed only after all iterations have finished.
    std::filesystem::remove(path);
}

BENCHMARK(BM_DiskFileWrite10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiskFileRead10MB)->Unit(benchmark::kMillisecond);

} // namespace
