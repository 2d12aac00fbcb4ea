// The folder tree that flat-listed classes (zip, gzip, dsk) answer stat and listings from.
#include <cstdlib>
#include <cwchar>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "fs/fs_internal.h"

// Children are found through an open-addressing table of node indexes keyed by (parent, upper-case name):
// mounting an archive looks up every component of every entry, and must not allocate for it.
struct FS_TREE {
  // Index 0 is the unnamed root. Every vector below holds one entry per node, in the same order.
  std::vector<FS_TREE_NODE> nodes;
  std::vector<int> last_child;     // per node, for appending in entry order
  std::vector<int> parent;         // per node
  std::vector<uint64_t> key_hash;  // per node: the hash of (parent, upper-case name)
  std::vector<size_t> name_length; // per node: the name's length before it was cut to FS_MAX_PATH
  // The table is kept at most half full, so linear probing always reaches a free slot. It stays
  // empty until the first child is added.
  std::vector<int> slots;          // node indexes, -1 for free; a power of two in size
};

static bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// The parent index seeds the hash, so equal names under different folders hash apart. The final
// shift folds high bits into the low bits that the slot mask uses.
static uint64_t KeyHash(int parent, std::wstring_view name) {
  uint64_t hash = 1469598103934665603ull ^ static_cast<uint64_t>(static_cast<uint32_t>(parent));
  for (wchar_t c : name) hash = (hash ^ static_cast<uint32_t>(fs_text::Upper(c))) * 1099511628211ull;
  return hash ^ (hash >> 29);
}

// A match needs equal full lengths and then a case-insensitive match of the stored characters. The
// exact comparison skips the two Upper calls when the characters are identical.
static bool SameName(const FS_TREE *tree, int node, std::wstring_view name) {
  const std::wstring &stored = tree->nodes[static_cast<size_t>(node)].name;
  if (tree->name_length[static_cast<size_t>(node)] != name.size()) return false;
  const size_t compared = stored.size() < name.size() ? stored.size() : name.size();  // a cut name: the hash decides the rest
  for (size_t i = 0; i < compared; i++)
    if (stored[i] != name[i] && fs_text::Upper(stored[i]) != fs_text::Upper(name[i])) return false;
  return true;
}

// The node goes into the first free slot at or after its home slot.
static void InsertSlot(FS_TREE *tree, int node) {
  const size_t mask = tree->slots.size() - 1;
  size_t at = static_cast<size_t>(tree->key_hash[static_cast<size_t>(node)]) & mask;
  while (tree->slots[at] >= 0) at = (at + 1) & mask;
  tree->slots[at] = node;
}

// The table starts at 64 slots and doubles until it has at least two per node: 100 nodes give 128
// and then 256. If the size does not change, the table is left as it is.
static void GrowSlots(FS_TREE *tree, size_t nodes) {
  size_t size = tree->slots.empty() ? 64 : tree->slots.size();
  while (size < nodes * 2) size *= 2;
  if (size == tree->slots.size()) return;
  tree->slots.assign(size, -1);
  // The root is never a child, so it is never placed.
  for (size_t node = 1; node < tree->nodes.size(); node++) InsertSlot(tree, static_cast<int>(node));
}

static int FindChild(const FS_TREE *tree, int parent, std::wstring_view name) {
  if (tree->slots.empty()) return -1;
  const uint64_t hash = KeyHash(parent, name);
  const size_t mask = tree->slots.size() - 1;
  // The probe stops at the first free slot. The stored hash and parent are compared before the
  // costlier name comparison.
  for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
    const int node = tree->slots[at];
    if (node < 0) return -1;
    if (tree->key_hash[static_cast<size_t>(node)] == hash && tree->parent[static_cast<size_t>(node)] == parent &&
        SameName(tree, node, name))
      return node;
  }
}

// Components of a path; "." components and empty ones are dropped. folder is set when the path names a folder
// by its form (a trailing separator or a trailing ".").
static std::vector<std::wstring_view> Components(const wchar_t *path, size_t length, bool *folder) {
  std::vector<std::wstring_view> parts;
  if (folder) *folder = false;
  size_t start = 0;
  // The extra pass at i == length closes the last component.
  for (size_t i = 0; i <= length; i++) {
    if (i < length && !IsSeparator(path[i])) continue;
    const std::wstring_view current(path + start, i - start);
    const bool last = i == length;
    if (current == L".") {
      if (last && folder) *folder = true;
    } else if (!current.empty()) {
      parts.push_back(current);
    } else if (last && !parts.empty() && folder) {
      *folder = true;
    }
    start = i + 1;
  }
  return parts;
}

FS_TREE *fs_tree_new(void) {
  FS_TREE *tree = new (std::nothrow) FS_TREE;
  if (!tree) return nullptr;
  // The root gets a key hash of 0 and no name; nothing looks it up in the slot table.
  FS_TREE_NODE root{};
  root.attributes = FS_ATTR_FOLDER;
  root.first_child = -1;
  root.next_sibling = -1;
  tree->nodes.push_back(root);
  tree->last_child.push_back(-1);
  tree->parent.push_back(-1);
  tree->key_hash.push_back(0);
  tree->name_length.push_back(0);
  return tree;
}

void fs_tree_free(FS_TREE *tree) { delete tree; }

void fs_tree_reserve(FS_TREE *tree, size_t entries) {
  if (!tree || entries > 10000000) return;  // a count from a damaged directory must not reserve gigabytes
  tree->nodes.reserve(entries + 1);
  tree->last_child.reserve(entries + 1);
  tree->parent.reserve(entries + 1);
  tree->key_hash.reserve(entries + 1);
  tree->name_length.reserve(entries + 1);
  // Sizing the table ahead keeps the appends of a known number of entries from rehashing.
  GrowSlots(tree, entries + 1);
}

// Copies a find record into a node, all but the name.
static void SetRecord(FS_TREE_NODE *node, const FS_FIND &find) {
  node->attributes = find.attributes;
  node->creation_time = find.creation_time;
  node->access_time = find.access_time;
  node->write_time = find.write_time;
  node->size = find.size;
}

// Appends a node to the end of the parent's child list through last_child, so listings keep entry
// order. Only the stored name is cut to FS_MAX_PATH; the hash and name_length come from the full
// name, so a lookup of the full name still matches.
static int AppendChild(FS_TREE *tree, int parent, std::wstring_view name, const FS_FIND &find) {
  int index = static_cast<int>(tree->nodes.size());
  FS_TREE_NODE &node = tree->nodes.emplace_back();
  SetRecord(&node, find);
  node.name = name.substr(0, FS_MAX_PATH);
  node.first_child = -1;
  node.next_sibling = -1;
  tree->last_child.push_back(-1);
  tree->parent.push_back(parent);
  tree->key_hash.push_back(KeyHash(parent, name));
  tree->name_length.push_back(name.size());
  int previous = tree->last_child[parent];
  if (previous < 0)
    tree->nodes[parent].first_child = index;
  else
    tree->nodes[previous].next_sibling = index;
  tree->last_child[parent] = index;
  // The table grows as soon as nodes exceed half the slots. The rebuild places the new node, so it
  // is not inserted a second time.
  if (tree->nodes.size() * 2 > tree->slots.size())
    GrowSlots(tree, tree->nodes.size());  // places every node, this one too
  else
    InsertSlot(tree, index);
  return index;
}

int fs_tree_add(FS_TREE *tree, const wchar_t *path, size_t length, const FS_FIND *find) {
  if (!tree || !path || !find) return -1;
  // A name that fails the check is not split into components. It becomes a single flagged child of
  // the root with control characters shown as '?', and the hash is taken of that shown form.
  if (!fs_entry_name_is_safe(path, length)) {
    std::wstring shown(path, length);
    for (wchar_t &c : shown)
      if (c < 0x20) c = L'?';
    FS_FIND record = *find;
    record.attributes |= FS_ATTR_UNSAFE_NAME;
    return AppendChild(tree, 0, shown, record);
  }
  bool folder = false;
  std::vector<std::wstring_view> parts = Components(path, length, &folder);
  // A path made only of separators and "." yields nothing to add.
  if (parts.empty()) return -1;
  FS_FIND record = *find;
  if (folder) record.attributes |= FS_ATTR_FOLDER;
  int at = 0;
  for (size_t i = 0; i + 1 < parts.size(); i++) {
    int child = FindChild(tree, at, parts[i]);
    if (child < 0) {
      // A folder only implied by an entry's path gets that entry's write time for all three times.
      FS_FIND implicit{};
      implicit.attributes = FS_ATTR_FOLDER;
      implicit.creation_time = implicit.access_time = implicit.write_time = find->write_time;
      child = AppendChild(tree, at, parts[i], implicit);
    } else if (!(tree->nodes[child].attributes & FS_ATTR_FOLDER)) {
      return -1;  // a file of that name is in the way
    }
    at = child;
  }
  int existing = FindChild(tree, at, parts.back());
  if (existing < 0) return AppendChild(tree, at, parts.back(), record);
  FS_TREE_NODE &node = tree->nodes[existing];
  // Adding a file twice, or a folder where a file already is, gives -1. A folder added twice takes
  // the later record.
  if (!(node.attributes & FS_ATTR_FOLDER) || !(record.attributes & FS_ATTR_FOLDER)) return -1;
  SetRecord(&node, record);  // a folder's own entry after one of its files: take the entry's record
  return existing;
}

int fs_tree_lookup(const FS_TREE *tree, const wchar_t *path) {
  if (!tree) return -1;
  // A null or empty path names the root.
  if (!path || !*path) return 0;
  size_t length = wcslen(path);
  int whole = FindChild(tree, 0, std::wstring_view(path, length));
  // The whole path is tried first as one name under the root, which is how flagged unsafe names
  // are reached. On the component walk below, any flagged node is refused.
  if (whole >= 0 && (tree->nodes[whole].attributes & FS_ATTR_UNSAFE_NAME)) return whole;
  int at = 0;
  for (std::wstring_view part : Components(path, length, nullptr)) {
    at = FindChild(tree, at, part);
    if (at < 0 || (tree->nodes[at].attributes & FS_ATTR_UNSAFE_NAME)) return -1;
  }
  return at;
}

const FS_TREE_NODE *fs_tree_node(const FS_TREE *tree, int index) {
  if (!tree || index < 0 || static_cast<size_t>(index) >= tree->nodes.size()) return nullptr;
  return &tree->nodes[index];
}

int fs_tree_find(const FS_TREE *tree, int index, FS_FIND *find) {
  const FS_TREE_NODE *node = fs_tree_node(tree, index);
  if (!node || !find) return -1;
  find->attributes = node->attributes;
  find->creation_time = node->creation_time;
  find->access_time = node->access_time;
  find->write_time = node->write_time;
  find->size = node->size;
  // The name is cut to fit a buffer of FS_MAX_PATH + 1 characters.
  fs_copy_text(find->name, FS_MAX_PATH + 1, node->name.c_str());
  return 0;
}

// The count includes the root.
int fs_tree_count(const FS_TREE *tree) { return tree ? static_cast<int>(tree->nodes.size()) : 0; }

int fs_tree_stat(const FS_TREE *tree, const wchar_t *path, FS_FIND *find) {
  int index = fs_tree_lookup(tree, path);
  if (index < 0) return -1;
  // With a null find, the call only tests that the path exists.
  return find ? fs_tree_find(tree, index, find) : 0;
}

namespace {

struct TreeListing {
  const FS_TREE *tree;
  // Index of the next sibling to report; -1 once the listing is done.
  int next;
};

int TreeListingNext(FS_DIR *dir, FS_FIND *find) {
  TreeListing *listing = static_cast<TreeListing *>(dir->data);
  if (listing->next < 0) return -1;
  fs_tree_find(listing->tree, listing->next, find);
  // The listing keeps indexes, not pointers, so appends that reallocate the node vector do not
  // invalidate it. The tree itself must outlive the listing.
  listing->next = listing->tree->nodes[listing->next].next_sibling;
  return 0;
}

void TreeListingClose(FS_DIR *dir) { delete static_cast<TreeListing *>(dir->data); }

const FS_DIR_OPS kTreeListingOps = {
    .next = TreeListingNext,
    .close = TreeListingClose,
};

}  // namespace

FS_DIR *fs_tree_open_folder(FS_HANDLE *fs, const FS_TREE *tree, const wchar_t *path) {
  int index = fs_tree_lookup(tree, path);
  // A file, or a missing path, gives no listing.
  if (index < 0 || !(tree->nodes[index].attributes & FS_ATTR_FOLDER)) return nullptr;
  TreeListing *listing = new (std::nothrow) TreeListing{tree, tree->nodes[index].first_child};
  if (!listing) return nullptr;
  FS_DIR *dir = fs_dir_new(fs, &kTreeListingOps, path, listing);
  // Once fs_dir_new succeeds, the listing belongs to the folder handle and is freed by
  // TreeListingClose.
  if (!dir) delete listing;
  return dir;
}

void fs_tree_count_entries(const FS_TREE *tree, int64_t *folders, int64_t *files) {
  int64_t folder_count = 0, file_count = 0;
  if (tree)
    for (size_t i = 1; i < tree->nodes.size(); i++)
      (tree->nodes[i].attributes & FS_ATTR_FOLDER ? folder_count : file_count)++;
  if (folders) *folders = folder_count;
  if (files) *files = file_count;
}
