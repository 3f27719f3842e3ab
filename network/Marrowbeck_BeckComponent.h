#pragma once
// Byte ranges inside a game object that may be kept in step over the network, with change
// tracking against the last synchronised copy; their manager and the per-object set.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace Marrowbeck
{

class BeckComponent : public Core::Object
{
public:
    // A tracked component copies the range's current bytes into both copies. The range must
    // outlive the component.
    BeckComponent(std::uint8_t* data, std::uint32_t size, bool tracked, std::int32_t userValue);

    // The range's size in bytes.
    std::size_t GetSize() const override { return size; }
    std::uint32_t GetIndex() const { return index; }
    void SetIndex(std::uint32_t value) { index = value; }
    bool IsTracked() const { return tracked; }
    std::int32_t GetUserValue() const { return userValue; }
    const std::uint8_t* GetDataPointer() const { return data; }

    // Tracked and the range differs from the synced copy.
    bool HasChanged() const;
    void CopyDataTo(std::uint8_t* destination) const;
    // A received value counts as synchronised.
    void SetData(const std::uint8_t* source);
    void StoreCopies();
    // Keeps the local value in the saved copy, then puts the synced copy in the range.
    void LoadSyncedCopy();
    void RestoreSavedCopy();

private:
    std::uint8_t* data;
    std::unique_ptr<std::uint8_t[]> syncedCopy;
    std::unique_ptr<std::uint8_t[]> savedCopy;
    std::uint32_t size;
    std::uint32_t index = 0;
    bool tracked;
    std::int32_t userValue;
};

class BeckComponentManager : public Core::Object
{
public:
    // A component over a range already present is ignored.
    void AddComponent(BeckComponent* component);
    std::vector<BeckComponent*> GetComponents() const;

private:
    std::vector<Core::ObjectHandle<BeckComponent>> components;
    // The ranges held, so adding n components refuses a repeat in constant time.
    std::unordered_set<const std::uint8_t*> ranges;
};

class BeckObjectComponent : public Core::Object
{
public:
    explicit BeckObjectComponent(Core::Object* object) : owner(object) {}

    // A component over a range already present is ignored; otherwise its size joins the total.
    void AddComponent(BeckComponent* component);
    Core::ObjectHandle<Core::Object> GetObject() const { return owner; }
    std::vector<BeckComponent*> GetComponents() const;
    std::uint32_t GetTotalSize() const { return totalSize; }
    std::uint32_t GetComponentCount() const { return static_cast<std::uint32_t>(components.size()); }

private:
    Core::ObjectHandle<Core::Object> owner;
    std::vector<Core::ObjectHandle<BeckComponent>> components;
    std::unordered_set<const std::uint8_t*> ranges;
    std::uint32_t totalSize = 0;
};

} // namespace Marrowbeck
