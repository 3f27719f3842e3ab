#include "renderer/Renderer_TextureCache.h"

#include <map>

namespace
{
std::map<Core::String, Renderer::TextureOGL*>* g_cache = nullptr;
}

void TextureCache::Create()
{
    if (!g_cache)
        g_cache = new std::map<Core::String, Renderer::TextureOGL*>();
}

void TextureCache::Destroy()
{
    delete g_cache;
    g_cache = nullptr;
}

bool TextureCache::Exists()
{
    return g_cache != nullptr;
}

Renderer::TextureOGL* TextureCache::Find(const Core::String& fileName)
{
    if (!g_cache)
        return nullptr;
    auto it = g_cache->find(fileName);
    return it == g_cache->end() ? nullptr : it->second;
}

std::size_t TextureCache::GetCount()
{
    return g_cache ? g_cache->size() : 0;
}

void TextureCache::Insert(const Core::String& fileName, Renderer::TextureOGL* texture)
{
    if (g_cache)
        g_cache->emplace(fileName, texture);
}

void TextureCache::Remove(const Core::String& fileName, Renderer::TextureOGL* texture)
{
    if (!g_cache)
        return;
    auto it = g_cache->find(fileName);
    if (it != g_cache->end() && it->second == texture)
        g_cache->erase(it);
}
