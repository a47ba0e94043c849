/*
 * Parses a text file into a tree of named nodes and hands out integer keys that point into it.
 * Opening a root reads the file afresh, so each root has a tree of its own, and keys opened below
 * it share that tree. The key table is the only shared state and is used under one lock; the tree
 * itself is not changed once parsed. Lookups on an unknown or closed key fail quietly, so callers
 * can chain opens and check only the last result.
 */
#include "platform/registry.h"

#include <strings.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/config.h"

namespace platform {

namespace {

struct Node {
    std::string Name;
    // Held by pointer so that a node keeps its address while the vector grows; the parser and open
    // keys hold raw Node pointers.
    std::vector<std::unique_ptr<Node>> Children;
    std::vector<std::pair<std::string, std::string>> Values;
};

struct OpenKey {
    std::shared_ptr<Node> Tree;  // keeps the tree alive while any key of it is open
    Node* Key;
};

// Not recursive: a function holding it must not call another Registry_ function. Add_Key and Find
// expect the caller to hold it.
std::mutex Lock;
std::map<RegistryKey, OpenKey> Keys;
RegistryKey NextKey = 1;

Node* Child(Node* node, const std::string& name, bool make)
{
    // Matching regardless of case merges sections that differ only in case; the first spelling is
    // the one kept and listed.
    for (auto& child : node->Children) {
        if (strcasecmp(child->Name.c_str(), name.c_str()) == 0) return child.get();
    }
    if (!make) return nullptr;
    node->Children.push_back(std::make_unique<Node>());
    node->Children.back()->Name = name;
    return node->Children.back().get();
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    // Blank text has no first character to keep, and substr from npos would throw.
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::shared_ptr<Node> Read_File(const std::string& path)
{
    std::ifstream in(path);
    if (!in) return nullptr;
    auto root = std::make_shared<Node>();
    Node* current = root.get();
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t end = line.find(']');
            // For "[A\B]" the bracket is at 4, so 3 characters from index 1 give "A\B". Without a
            // closing bracket the rest of the line is taken.
            const std::string path_text = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
            // Section paths are absolute, so each header starts again from the root.
            current = root.get();
            size_t at = 0;
            // "System\Class" yields "System" (0 to 6), then "Class" (7 to 12); at becomes 13, past
            // the size of 12, and the loop ends. Doubled or trailing backslashes give empty
            // levels, which are skipped.
            while (at <= path_text.size()) {
                size_t next = path_text.find('\\', at);
                if (next == std::string::npos) next = path_text.size();
                const std::string level = path_text.substr(at, next - at);
                if (!level.empty()) current = Child(current, level, true);
                at = next + 1;
            }
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Splits at the first '=', so a value may contain more of them. Lines before any section
        // header land on the root.
        current->Values.emplace_back(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
    return root;
}

RegistryKey Add_Key(const std::shared_ptr<Node>& tree, Node* node)
{
    const RegistryKey key = NextKey++;
    if (NextKey <= 0) NextKey = 1;
    Keys[key] = OpenKey{tree, node};
    return key;
}

Node* Find(RegistryKey key)
{
    auto found = Keys.find(key);
    return found == Keys.end() ? nullptr : found->second.Key;
}

}  // namespace

RegistryKey Registry_Open_Root()
{
    const std::string& path = Get_Config().Registry;
    if (path.empty()) return NO_KEY;
    // Read before taking the lock, so slow file access does not hold up other threads.
    std::shared_ptr<Node> tree = Read_File(path);
    if (!tree) return NO_KEY;
    std::lock_guard<std::mutex> guard(Lock);
    return Add_Key(tree, tree.get());
}

RegistryKey Registry_Open_Classes_Root()
{
    const RegistryKey root = Registry_Open_Root();
    const RegistryKey classes = Registry_Open(root, "HKEY_CLASSES_ROOT");
    // The classes key shares ownership of the tree, so closing the root leaves it usable. With no
    // file, root is NO_KEY and both calls do nothing.
    Registry_Close(root);
    return classes;
}

RegistryKey Registry_Open(RegistryKey key, const char* name)
{
    if (!name) return NO_KEY;
    std::lock_guard<std::mutex> guard(Lock);
    auto found = Keys.find(key);
    if (found == Keys.end()) return NO_KEY;
    for (auto& child : found->second.Key->Children) {
        // The new key takes its own share of the tree and so outlives the key it was opened from.
        if (child->Name == name) return Add_Key(found->second.Tree, child.get());
    }
    return NO_KEY;
}

void Registry_Close(RegistryKey key)
{
    std::lock_guard<std::mutex> guard(Lock);
    // Closing the last key of a tree frees the tree; an unknown key is ignored.
    Keys.erase(key);
}

bool Registry_Info(RegistryKey key, int32_t* subkeys, int32_t* longest_name)
{
    std::lock_guard<std::mutex> guard(Lock);
    Node* node = Find(key);
    if (!node) return false;
    int32_t longest = 0;
    // Lengths are in bytes without a terminator, and 0 when there are no subkeys.
    for (auto& child : node->Children) {
        if (int32_t(child->Name.size()) > longest) longest = int32_t(child->Name.size());
    }
    if (subkeys) *subkeys = int32_t(node->Children.size());
    if (longest_name) *longest_name = longest;
    return true;
}

bool Registry_Subkey_Name(RegistryKey key, int32_t index, std::string* name)
{
    std::lock_guard<std::mutex> guard(Lock);
    Node* node = Find(key);
    if (!node || index < 0 || index >= int32_t(node->Children.size())) return false;
    if (name) *name = node->Children[size_t(index)]->Name;
    return true;
}

bool Registry_Query_String(RegistryKey key, const char* value_name, std::string* value)
{
    if (!value_name) return false;
    std::lock_guard<std::mutex> guard(Lock);
    Node* node = Find(key);
    if (!node) return false;
    // When a name is repeated within a key, the first one in the file wins.
    for (const auto& v : node->Values) {
        if (strcasecmp(v.first.c_str(), value_name) == 0) {
            if (value) *value = v.second;
            return true;
        }
    }
    return false;
}

}  // namespace platform
