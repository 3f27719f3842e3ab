/*
 * Decodes image files into texture levels ahead of use, on worker threads and on the rendering
 * thread. PrepareTextures queues one job for each uncached file and starts up to four workers.
 * Each worker claims the next waiting job under the lock, builds it, and marks it Done.
 * TakePreparedTexture hands a job's result out once: it builds the job itself if no one has begun
 * it, or waits while a worker has it. DropPreparedTextures stops claiming, joins every worker and
 * frees all jobs; PrepareTextures calls it first, so at most one preparation exists.
 */
#include "renderer/Renderer_PreparedTextures.h"

#include "renderer/Renderer_GLExtensions.h"
#include "renderer/Renderer_TextureCache.h"
#include "renderer/Renderer_TextureOGL.h"

#include "pal/PAL_Image.h"
#include "pal/PAL_ThreadManager.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace Renderer
{

namespace
{

// More workers than this gain little: the rendering thread uploads one texture at a time.
constexpr unsigned kMaximumWorkers = 4;

struct Job
{
    enum class State
    {
        Waiting,
        Working,
        Done,
        Taken
    };
    Core::String fileName;
    // Written only by whoever set Working, read only after Done (both under the lock).
    State state = State::Waiting;
    // False when the file could not be loaded. Such a job still becomes Taken but gives no
    // texture.
    bool read = false;
    PreparedTexture result;
};

struct Preparation
{
    bool mipmaps = false;
    bool freeSizes = false;
    int maximum = 0;
    // Fixed before the workers start: they index it without the lock.
    std::vector<Job> jobs;
    std::map<Core::String, std::size_t> byName;

    std::mutex lock;
    std::condition_variable finished;
    // Only moves forward, skipping jobs the rendering thread already started or took.
    std::size_t next = 0; // the first job that may still be waiting
    // Set under the lock by DropPreparedTextures. Claim then answers null, and each worker leaves
    // its loop.
    bool dropping = false;
    std::vector<PAL::ThreadRecord*> workers;
};

// Touched by the rendering thread only; workers get their preparation through their record.
Preparation* g_preparation = nullptr;

void Build(const Preparation& preparation, Job& job)
{
    PAL::Bitmap bitmap;
    job.read = PAL::LoadImageFile(job.fileName.ToStd(), bitmap);
    if (!job.read)
        return;
    job.result.width = bitmap.width;
    job.result.height = bitmap.height;
    job.result.levels = BuildTextureLevels(bitmap, preparation.mipmaps, preparation.freeSizes, preparation.maximum);
}

// Claims the next waiting job, or null when none is left or the preparation is being dropped.
Job* Claim(Preparation& preparation)
{
    std::lock_guard<std::mutex> guard(preparation.lock);
    // Example: jobs are Waiting, Working (started by the rendering thread), Waiting, with next at
    // 0. The first Claim takes job 0 and sets next to 1; the second skips job 1 and takes job 2.
    while (preparation.next < preparation.jobs.size() &&
           preparation.jobs[preparation.next].state != Job::State::Waiting)
        ++preparation.next;
    if (preparation.dropping || preparation.next == preparation.jobs.size())
        return nullptr;
    Job& job = preparation.jobs[preparation.next++];
    job.state = Job::State::Working;
    return &job;
}

void Finish(Preparation& preparation, Job& job)
{
    {
        std::lock_guard<std::mutex> guard(preparation.lock);
        job.state = Job::State::Done;
    }
    // Notified after unlocking. All waiters are woken because a taker may be waiting on a
    // different job, and each rechecks its own job.
    preparation.finished.notify_all();
}

void Worker(PAL::ThreadRecord* record)
{
    auto& preparation = *static_cast<Preparation*>(record->GetUserData());
    // The loop also ends when the thread manager reports that this thread is no longer running.
    while (PAL::ThreadManager::IsThreadRunning(record))
    {
        Job* job = Claim(preparation);
        if (!job)
            return;
        Build(preparation, *job);
        Finish(preparation, *job);
    }
}

} // namespace

void PrepareTextures(const std::vector<Core::String>& fileNames, bool mipmaps)
{
    DropPreparedTextures();
    // With a texture maker present nothing is prepared; any earlier preparation was already
    // dropped above.
    if (GetTextureMaker())
        return;
    auto preparation = std::make_unique<Preparation>();
    for (const Core::String& name : fileNames)
        if (!TextureCache::Find(name) && preparation->byName.emplace(name, preparation->jobs.size()).second)
        {
            preparation->jobs.emplace_back();
            preparation->jobs.back().fileName = name;
        }
    if (preparation->jobs.empty())
        return;
    preparation->mipmaps = mipmaps;
    preparation->freeSizes = TexturesMayHaveFreeSizes();
    preparation->maximum = GetMaximumTextureSize();

    // The rendering thread builds what no worker has begun, so one core needs no worker.
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    // Example: 8 cores and 10 jobs give min(7, 4, 10) = 4 workers. One core gives 0 workers, and
    // TakePreparedTexture builds every job on the rendering thread.
    const std::size_t wanted = std::min<std::size_t>({cores - 1, kMaximumWorkers, preparation->jobs.size()});
    if (PAL::ThreadManager* manager = PAL::GetGlobalThreadManager())
        for (std::size_t i = 0; i < wanted; ++i)
            if (PAL::ThreadRecord* record = manager->CreateThread(nullptr, &Worker, preparation.get(), 0, true))
                preparation->workers.push_back(record);
    // Ownership passes to the global here, and DropPreparedTextures later deletes it.
    g_preparation = preparation.release();
}

void DropPreparedTextures()
{
    Preparation* preparation = g_preparation;
    if (!preparation)
        return;
    // Cleared first, so TakePreparedTexture sees no preparation while the workers are being
    // joined.
    g_preparation = nullptr;
    {
        std::lock_guard<std::mutex> guard(preparation->lock);
        preparation->dropping = true;
    }
    // A worker stops after the picture it is on.
    for (PAL::ThreadRecord* record : preparation->workers)
    {
        // Repeats the timed join until the worker has ended. Deleting before every worker is gone
        // would leave workers using freed memory.
        while (!PAL::ThreadManager::JoinThread(record, 1000))
        {
        }
        PAL::ThreadManager::ReleaseThread(record);
    }
    delete preparation;
}

bool TakePreparedTexture(const Core::String& fileName, bool mipmaps, bool freeSizes, int maximum,
                         PreparedTexture& out)
{
    Preparation* preparation = g_preparation;
    // A preparation built with other mipmap, size or maximum settings would give the wrong levels,
    // so it is not used.
    if (!preparation || preparation->mipmaps != mipmaps || preparation->freeSizes != freeSizes ||
        preparation->maximum != maximum)
        return false;
    const auto found = preparation->byName.find(fileName);
    if (found == preparation->byName.end())
        return false;
    Job& job = preparation->jobs[found->second];
    bool buildHere = false;
    {
        std::unique_lock<std::mutex> guard(preparation->lock);
        // Each name is handed out once; any later call for it answers false.
        if (job.state == Job::State::Taken)
            return false;
        if (job.state == Job::State::Waiting)
        {
            job.state = Job::State::Working;
            buildHere = true;
        }
        else
            preparation->finished.wait(guard, [&job] { return job.state == Job::State::Done; });
    }
    if (buildHere)
        Build(*preparation, job);
    std::lock_guard<std::mutex> guard(preparation->lock);
    job.state = Job::State::Taken;
    if (!job.read)
        return false;
    out = std::move(job.result);
    job.result = PreparedTexture();
    return true;
}

std::size_t GetPreparationWorkerCount()
{
    // Counts the workers that actually started, or 0 when no preparation is active.
    return g_preparation ? g_preparation->workers.size() : 0;
}

} // namespace Renderer
