/*
 * Keeps one replaceable factory each for the GUI manager and the network layer. Each create
 * function calls the installed factory and falls back to an idle implementation when no factory is
 * set or the factory returns null.
 */
#include "framework/Marrowbeck_GUIManager.h"
#include "framework/Marrowbeck_NetworkLayer.h"

#include <atomic>

namespace Marrowbeck
{
namespace
{
std::atomic<GUIManagerFactory> g_guiManagerFactory{nullptr};
std::atomic<NetworkLayerFactory> g_networkLayerFactory{nullptr};
} // namespace

GUIManagerFactory SetGUIManagerFactory(GUIManagerFactory factory)
{
    // Returns the previous factory, so a caller can put it back later.
    return g_guiManagerFactory.exchange(factory);
}

IGUIManager* CreateGUIManager()
{
    if (GUIManagerFactory factory = g_guiManagerFactory.load())
    {
        if (IGUIManager* manager = factory())
            return manager;
    }
    return new IdleGUIManager();
}

NetworkLayerFactory SetNetworkLayerFactory(NetworkLayerFactory factory)
{
    return g_networkLayerFactory.exchange(factory);
}

INetworkLayer* CreateNetworkLayer()
{
    if (NetworkLayerFactory factory = g_networkLayerFactory.load())
    {
        if (INetworkLayer* layer = factory())
            return layer;
    }
    return new IdleNetworkLayer();
}

} // namespace Marrowbeck
