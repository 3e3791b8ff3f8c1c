// One table from command name to handler: the web client, the command-line tool, templates and
// tests all build commands by name from JSON arguments, so a command is called the same way
// everywhere.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/catalog_entry.h"
#include "editing/command.h"
#include "editing/command_texts.h"
#include "json/json.h"

namespace tarvel::editing {

struct Block;

// Finds a catalog product by slug.
using ItemLookup = std::function<std::optional<CatalogEntry>(std::string_view slug)>;

// Finds the slug of the catalog entry of `kind` whose settings equal `spec`, if any.
using SpecLookup = std::function<std::optional<std::string>(std::string_view kind, const Json& spec)>;

// Looks slugs up in a catalog, then among the user's own appliances.
ItemLookup catalogLookup(std::shared_ptr<const Catalog> catalog, std::vector<CatalogEntry> own = {});
// The built-in catalog.
ItemLookup builtinCatalogLookup();
// Settings lookups in a catalog (overlay included when the catalog has one laid over it).
SpecLookup catalogSpecLookup(std::shared_ptr<const Catalog> catalog);
SpecLookup builtinSpecLookup();

struct CommandContext {
  CommandTexts texts;
  ItemLookup findItem;  // may be empty: then only items given whole (`item`) can be placed
  // How an edited device finds the catalog entry its new settings match; empty: the built-in
  // catalog.
  SpecLookup findSlugWithSpec = {};
  // The user's own blocks (ids "my." + record id), placed like the built-in ones; may be empty.
  std::shared_ptr<const std::vector<Block>> ownBlocks = {};
};

// A built command, or why the name or the arguments do not make one (a refusal like any other).
struct BuiltCommand {
  CommandPtr command;
  CommandResult error;

  bool ok() const { return command != nullptr; }
};

struct CommandInfo {
  std::string_view name;
  std::string_view args;  // the arguments as a JSON sketch, for help texts and the facade's list
  BuiltCommand (*build)(const Json& args, const Document& current, const CommandContext& context);
};

// Every command, in the order of the help text.
const std::vector<CommandInfo>& commandTable();
const CommandInfo* findCommand(std::string_view name);

// Builds the named command. `current` is the document it is meant for: arguments that may be
// left out and depend on the board (the first free position for a device) are settled against it.
// Unknown names and bad arguments come back as refusals (commands.unknownCommand,
// commands.badArgument), never as exceptions.
BuiltCommand buildCommand(std::string_view name, const Json& args, const Document& current,
                          const CommandContext& context);

}  // namespace tarvel::editing
