#pragma once
// Lexical binding analysis: for every name a module reads, the binding it
// reaches (by the module's analysed symbol table), and for every import binding
// whether anything reads it or marks it as exported.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/source/source_file.hpp"
#include "parser/ast/node.hpp"
#include "parser/symtable/symbol_table.hpp"

namespace qm {

// One name read, in the order the correlation walk met it.
struct NameUse {
  std::string name;                 // as written, before private-name mangling
  std::string_view binding_class;   // one of the seven class words (static text)
  uint64_t line = 0;                // 1-based
  uint64_t column = 0;              // 1-based, in characters
  bool suppressed = false;          // the read lies inside an annotation
};

// One import binding, in the order of the import statements and their aliases.
struct ImportUse {
  std::string name;  // the bound name
  uint64_t line = 0;
  uint64_t column = 0;
  bool read = false;
  bool exported = false;
};

struct LexicalReport {
  std::vector<NameUse> uses;
  std::vector<ImportUse> imports;
};

// Whether the module uses a construct that makes lexical binding unreliable: a
// read of exec, eval, vars, locals or globals, type parameters, a type alias, or
// a star import. analyze_lexical_bindings reports nothing for such a module
// unless resolve_only is on; otherwise resolve_only changes nothing.
bool has_unreliable_bindings(NodeList<Stmt*> statements);

// comments are the module's comment byte ranges, each starting at its "#". The
// table must be the analysed one, built from these statements. With
// resolve_only on, the unreliability scan is skipped and only the classes of
// the reads matter to the caller.
// Whether the scope has a symbol of that name bound there (a DEF_BOUND bit:
// assigned, a parameter, imported), or a child scope of exactly that name.
bool scope_binds_name(const SymbolTable& table, std::uint64_t scope, std::string_view name);

// With `exports_of_unread_only`, only the imports that nothing reads are
// looked for among the words of strings and type comments: a read import is
// then exported only by the other rules (imported as itself, rebound), and a
// module whose imports are all read or so exported is not scanned at all.
LexicalReport analyze_lexical_bindings(NodeList<Stmt*> statements, const SourceFile& source,
                                       std::span<const std::pair<uint64_t, uint64_t>> comments, const SymbolTable& table,
                                       bool resolve_only, bool exports_of_unread_only = false);

}  // namespace qm
