#pragma once

#include "tagging/thumbnail_pool.h"

// What tests read of a thumbnail pool beyond its results: how far its workers are, what its
// window holds, and the worker threads of every pool in the process.
class ThumbnailPoolProbe {
public:
    using Counts = tagging::ThumbnailPool::Counts;
    static Counts counts(const tagging::ThumbnailPool& pool) { return pool.counts(); }
    static int liveWorkerThreads() { return tagging::ThumbnailPool::s_live.load(); }
};
