/*
 * Keeps a name-to-factory map that each ClassRegistration fills as it is constructed and that
 * CreateObject reads to build an object from a class name. The map is a function-local static, so
 * a registration in any translation unit finds it built, whatever order static initialisation
 * takes.
 */
#include "core/Core_ClassRegistry.h"

namespace Core
{

namespace
{
Object* CreateNothing()
{
    return nullptr;
}
} // namespace

ClassRegistration::ClassRegistration() : name(""), create(&CreateNothing) {}

ClassRegistration::ClassRegistration(const char* registeredName, CreateFunction createFunction)
    : name(registeredName), create(createFunction)
{
    ClassRegistry::Register(*this);
}

ClassRegistry::Map& ClassRegistry::GetInstance()
{
    static Map map;
    return map;
}

bool ClassRegistry::Register(const ClassRegistration& registration)
{
    // emplace leaves an existing entry untouched and answers false in .second, so a duplicate name
    // keeps its first factory.
    return GetInstance().emplace(registration.GetName(), registration).second;
}

const ClassRegistration* ClassRegistry::Find(std::string_view name)
{
    Map& map = GetInstance();
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

Object* ClassRegistry::CreateObject(std::string_view name)
{
    const ClassRegistration* registration = Find(name);
    if (!registration || !registration->GetCreateFunction())
        return nullptr;
    return registration->GetCreateFunction()();
}

} // namespace Core
