// What the SARIF log says of each rule beyond its id and summary: a name,
// help (what it finds, why it costs, how to fix it, an example), tags and
// how precise its findings are. Internal to the SARIF writer.
#ifndef VARNEL_REPORT_SARIF_RULES_H
#define VARNEL_REPORT_SARIF_RULES_H

#include <string_view>

namespace varnel {

// One rule's help record for the SARIF log. Every field is a string_view over a string literal in
// the table below, so a record owns nothing and stays valid for the whole run.
struct SarifRuleHelp {
    // The key that sarif_rule_help matches byte for byte, for example "max_ccn".
    std::string_view id;
    // The rule's CamelCase name. It does not always follow from the id: "unreachable" becomes
    // "UnreachableCode", and "memoizable" becomes "OverlappingSubproblems".
    std::string_view name;
    // Plain text; the markdown form is made from it and the example.
    std::string_view finds;
    // Why a finding costs: run time as an O() growth, a risk, or the effort to read and test the
    // code.
    std::string_view why;
    // How to fix the code, as plain text given alongside the finding.
    std::string_view fix;
    // A short C snippet, often with a C comment that shows the fix. It can hold a '\n', as the
    // unreachable entry does, so a two-line example stays one field.
    std::string_view example;
    // Tags with no spaces around the commas: "security,external/cwe/cwe-242" holds two tags, and
    // every other entry holds one or two.
    std::string_view tags;  // comma-separated
    // Each entry in the table uses "high", "medium" or "low".
    std::string_view precision;
    // For a security rule, its security-severity (CVSS-like); empty else.
    std::string_view security_severity;
};

// Fifteen entries with distinct ids. Only unsafe_gets carries a security severity ("9.8"); every
// other entry leaves that field empty. Being inline constexpr, the table has one definition shared
// by every file that includes this header. Lookup returns the first entry with a matching id, so a
// second entry with an existing id would never be found.
inline constexpr SarifRuleHelp kSarifRuleHelp[] = {
    {"strcat_in_loop", "StrcatInLoop", "strcat() appends to a string inside a loop.",
     "Each strcat() walks the whole destination to find its end, so n appends to one buffer take O(n^2) steps.",
     "Keep the length (or a pointer to the end) and copy there with memcpy(), or write with snprintf() at an "
     "offset.",
     "for (i = 0; i < n; i++) strcat(out, parts[i]);  /* walks out every time */", "performance", "high", ""},
    {"realloc_in_loop", "ReallocInLoop", "realloc() grows a buffer inside a loop.",
     "A buffer grown by a fixed amount each pass may be copied on every realloc(): O(n^2) bytes moved in all.",
     "Grow the capacity geometrically (double it when full) and keep the count apart from the capacity.",
     "buf = realloc(buf, ++len);  /* inside the loop: grow by doubling instead */", "performance", "medium", ""},
    {"unsafe_gets", "UnsafeGets", "A call of gets().",
     "gets() cannot know the size of its buffer: any longer line overflows it (CWE-242). It was removed from C11.",
     "Use fgets(buf, sizeof buf, stdin) and strip the line feed.",
     "char line[80]; gets(line);  /* fgets(line, sizeof line, stdin) */", "security,external/cwe/cwe-242", "high",
     "9.8"},
    {"strlen_in_loop_condition", "StrlenInLoopCondition", "strlen() in the condition of a for loop.",
     "The condition runs on every pass and strlen() walks the whole string each time: O(n^2) for a loop over "
     "the string.",
     "Compute the length once before the loop, or test the character itself (s[i] != '\\0').",
     "for (i = 0; i < strlen(s); i++)  /* size_t len = strlen(s); for (i = 0; i < len; i++) */", "performance", "high",
     ""},
    {"unreachable", "UnreachableCode", "A statement after a return, break, continue or goto in the same block.",
     "It can never run: either it is left over, or the jump before it is a mistake.",
     "Remove the statement, or move the jump so that the code runs where it was meant to.",
     "return x;\n  x++;  /* never runs */", "maintainability,correctness", "high", ""},
    {"no_base_case", "RecursionWithoutBaseCase", "A recursive function with no branch free of self-calls.",
     "Without a base case the recursion may never stop: it runs until the stack is exhausted.",
     "Add a condition that returns without calling the function again, and make every call move towards it.",
     "int f(int n) { return f(n - 1) + 1; }  /* if (n == 0) return 0; */", "correctness", "medium", ""},
    {"memoizable", "OverlappingSubproblems", "Several self-calls that recompute the same subproblems.",
     "Two or more calls on slightly smaller inputs make the work exponential, although only polynomially many "
     "distinct calls exist.",
     "Keep the results of earlier calls in a table (memoisation) or compute them bottom-up.",
     "int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }", "performance", "medium", ""},
    {"estimate_warning", "EstimateAssumption", "An assumption the complexity estimate rests on.",
     "The class given depends on what the message names (a bound taken as a constant, a step of unknown size).",
     "Check the assumption; where it does not hold, the function may cost more than the class says.",
     "for (i = 0; i < MAX; i++)  /* MAX taken as a constant */", "performance", "low", ""},
    {"data_structure", "DataStructureUse", "A finding about the use of a data structure.",
     "Some uses of lists, arrays and tables cost more than the same work done with another structure.",
     "Follow the suggestion the finding gives.", "/* a linear search in a loop over the same items */", "performance",
     "medium", ""},
    {"complexity", "HighComplexity", "A function whose estimated class reaches the threshold.",
     "Its cost grows at least as fast as the threshold's class with the size of its input: on large inputs it "
     "is where the time goes.",
     "Look at the loops and calls the result lists: an inner scan of the same items, a search from the start on "
     "every pass, or a helper with a linear loop called in a loop.",
     "for (i = 0; i < n; i++) for (j = 0; j < n; j++) ...  /* O(n^2) */", "performance", "medium", ""},
    {"max_ccn", "CyclomaticComplexityLimit", "A function whose cyclomatic complexity is above --max-ccn.",
     "Each branch adds a path to test and to read; past the limit a function is hard to test whole.",
     "Move branches into helpers with names, or replace a chain of conditions by a table.",
     "switch (op) { case A: ... case Z: ... }  /* a table of handlers */", "maintainability", "high", ""},
    {"max_cognitive", "CognitiveComplexityLimit", "A function whose cognitive complexity is above --max-cognitive.",
     "Nested conditions and loops, and mixed logical operators, make a function hard to follow.",
     "Return early instead of nesting, and move nested loops and conditions into helpers with names.",
     "if (a) { if (b) { for (...) { ... } } }  /* if (!a || !b) return; */", "maintainability", "high", ""},
    {"max_nloc", "LinesOfCodeLimit", "A function with more lines of code than --max-nloc.",
     "Long functions hold several steps at once, which hides what each one does.",
     "Split the function into steps with names of their own.", "/* a 400-line function */", "maintainability", "high",
     ""},
    {"max_params", "ParameterLimit", "A function with more parameters than --max-params.",
     "Many parameters are easy to pass in the wrong order and make every call long.",
     "Group related parameters in a struct passed by pointer.",
     "void draw(int x, int y, int w, int h, int colour, int style)  /* draw(const struct box *) */", "maintainability",
     "high", ""},
    {"unbounded_loop", "UnboundedLoop", "A loop whose iterations precise mode could not bound.",
     "No exit of the loop was shown to be reached: its cost, and the function's class, are unknown.",
     "Check that the variable the message names moves towards an exit on every path; a bound the loop tests "
     "makes it countable.",
     "while (p != q) p = next(p);  /* what makes p reach q? */", "performance", "low", ""},
};

// A linear scan of the fifteen entries. It returns a pointer into the static table, which never
// dangles, or null when no entry has the id, so callers must check before reading the fields.
inline const SarifRuleHelp *sarif_rule_help(std::string_view id) {
    for (const SarifRuleHelp &help : kSarifRuleHelp) {
        // string_view equality compares both length and bytes, so "max_ccn " with a trailing space
        // or "Max_ccn" finds nothing.
        if (help.id == id) return &help;
    }
    // Reached for any id outside the table, including an empty one.
    return nullptr;
}

}  // namespace varnel

#endif
