#pragma once
// Class names to create functions, filled at static initialisation.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace Core
{
class Object;

using CreateFunction = Object* (*)();

// Byte-wise order of names, as unsigned bytes.
struct ClassNameLess
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a.compare(b) < 0; }
};

class ClassRegistration
{
public:
    ClassRegistration();
    ClassRegistration(const char* name, CreateFunction create);

    const char* GetName() const { return name; }
    CreateFunction GetCreateFunction() const { return create; }

private:
    const char* name;
    CreateFunction create;
};

class ClassRegistry
{
public:
    using Map = std::map<std::string, ClassRegistration, ClassNameLess>;

    static Map& GetInstance();

    // The record registered under `name`, or null. Unknown names are not inserted:
    // names may come from files or peers and must not grow the registry.
    static const ClassRegistration* Find(std::string_view name);

    // A new object of the class registered under `name` (count 0), or null.
    static Object* CreateObject(std::string_view name);

    static std::size_t GetCount() { return GetInstance().size(); }

    // Adds `registration` unless its name is taken; the first registration wins.
    static bool Register(const ClassRegistration& registration);
};

} // namespace Core
