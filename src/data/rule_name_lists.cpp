// The built-in name lists of the design rules, as embedded texts: lines ended by
// CR LF, comment lines (a "#" first) saying what the list is for, then one entry
// per line. Written once from the rules' definitions; engine/rules/name_lists
// reads them into sets.
#include "data/rule_name_lists.hpp"

namespace qm {

// The first line is a comment naming rule QX205, told apart from the entries only by its leading
// '#'. The entries after it are lower-case and in byte order, each ended by CR LF like the
// comment. Near words are separate entries: res, result and ret, val and value, tmp and temp each
// stand on their own line.
const std::string_view GENERIC_BINDING_NAMES_TEXT =
    "# Generic words that say nothing about what a name holds (QX205).\r\nbar\r\nbaz\r\ndata\r\nfoo\r\n"
    "info\r\nitem\r\nobj\r\nres\r\nresult\r\nret\r\nstuff\r\ntemp\r\nthing\r\ntmp\r\nval\r\nvalue\r\n"
    "var\r\n";

// Two comment lines come first, each starting with '#'; the escaped quotes in the first become
// plain quote characters in the text. Entries keep the exact case frameworks use, such as
// setUpClass and asyncTearDown, and sort in byte order. visit_* is the only entry ending in '*':
// visit_Name and visit_Call begin with visit_ and are covered, while visit alone is shorter than
// that text and is not. run appears here and also in FUNCTION_NAME_VERBS_TEXT.
const std::string_view FRAMEWORK_METHOD_NAMES_TEXT =
    "# Method names that frameworks impose; an entry ending in \"*\" stands for\r\n"
    "# every name that begins with the text before it.\r\nasyncSetUp\r\nasyncTearDown\r\n"
    "generic_visit\r\nrun\r\nsetUp\r\nsetUpClass\r\nsetUpModule\r\ntearDown\r\ntearDownClass\r\n"
    "tearDownModule\r\nvisit_*\r\n";

// One comment line, then lower-case entries in byte order, each ended by CR LF. Besides verbs
// proper, the list admits words that open predicate and conversion names, such as is, has, as and
// should, and nouns used as verbs, such as layout, model and score. Both spellings are listed
// where they differ: analyse and analyze, initialise and initialize, normalise and normalize,
// optimise and optimize, summarise and summarize. Neighbouring forms are separate entries, so
// concat and concatenate, clean and cleanup, set and setup each take a line. No entry ends in '*'.
const std::string_view FUNCTION_NAME_VERBS_TEXT =
    "# Verbs that a function name may start with (QX202), in lower case.\r\naccept\r\naccess\r\n"
    "accumulate\r\nactivate\r\nadd\r\nadjust\r\naggregate\r\nalign\r\nallocate\r\nallow\r\nanalyse\r\n"
    "analyze\r\nannotate\r\nappend\r\napply\r\napprove\r\narchive\r\narrange\r\nas\r\nask\r\n"
    "assemble\r\nassert\r\nassess\r\nassign\r\nattach\r\nauthenticate\r\nauthorize\r\naverage\r\n"
    "backup\r\nbalance\r\nbatch\r\nbegin\r\nbind\r\nblend\r\nblock\r\nbootstrap\r\nbound\r\nbreak\r\n"
    "broadcast\r\nbrowse\r\nbuffer\r\nbuild\r\nbump\r\nbundle\r\ncache\r\ncalculate\r\ncalibrate\r\n"
    "call\r\ncancel\r\ncapture\r\ncast\r\ncategorize\r\ncenter\r\nchange\r\ncheck\r\nchoose\r\n"
    "classify\r\nclean\r\ncleanup\r\nclear\r\nclick\r\nclip\r\nclone\r\nclose\r\ncluster\r\ncollapse\r\n"
    "collect\r\ncolor\r\ncombine\r\ncommit\r\ncompare\r\ncompile\r\ncomplete\r\ncompose\r\ncompress\r\n"
    "compute\r\nconcat\r\nconcatenate\r\nconfigure\r\nconfirm\r\nconnect\r\nconsume\r\ncontain\r\n"
    "convert\r\ncopy\r\ncorrect\r\ncount\r\ncrawl\r\ncreate\r\ncrop\r\ncut\r\ndebug\r\ndecide\r\n"
    "declare\r\ndecode\r\ndecorate\r\ndecrement\r\ndecrypt\r\ndedent\r\ndeduplicate\r\ndefault\r\n"
    "define\r\ndelete\r\ndeliver\r\ndeploy\r\nderive\r\ndescribe\r\ndeserialize\r\ndesign\r\ndestroy\r\n"
    "detach\r\ndetect\r\ndetermine\r\ndiff\r\ndisable\r\ndiscard\r\ndisconnect\r\ndiscover\r\n"
    "dispatch\r\ndisplay\r\ndispose\r\ndistribute\r\ndivide\r\ndo\r\ndocument\r\ndownload\r\ndraft\r\n"
    "drain\r\ndraw\r\ndrop\r\ndump\r\nduplicate\r\nedit\r\nemit\r\nenable\r\nencode\r\nencrypt\r\n"
    "end\r\nenforce\r\nenqueue\r\nensure\r\nenter\r\nenumerate\r\nescape\r\nestimate\r\nevaluate\r\n"
    "execute\r\nexit\r\nexpand\r\nexpect\r\nexplain\r\nexport\r\nexpose\r\nextend\r\nextract\r\nfail\r\n"
    "fetch\r\nfill\r\nfilter\r\nfinalize\r\nfind\r\nfinish\r\nfit\r\nfix\r\nflag\r\nflatten\r\nflip\r\n"
    "flush\r\nfold\r\nfollow\r\nforce\r\nforecast\r\nformat\r\nforward\r\nfreeze\r\ngather\r\n"
    "generate\r\nget\r\ngive\r\ngo\r\ngrant\r\ngroup\r\nguard\r\nguess\r\nhandle\r\nhas\r\nhash\r\n"
    "hide\r\nhighlight\r\nhold\r\nidentify\r\nignore\r\nimport\r\ninclude\r\nincrement\r\nindent\r\n"
    "index\r\ninfer\r\ninform\r\ninit\r\ninitialise\r\ninitialize\r\ninject\r\ninsert\r\ninspect\r\n"
    "install\r\nintegrate\r\ninterpolate\r\nintersect\r\ninvalidate\r\ninvert\r\ninvoke\r\nis\r\n"
    "iterate\r\njoin\r\nkeep\r\nlabel\r\nlaunch\r\nlayout\r\nlift\r\nlimit\r\nlink\r\nlist\r\nlisten\r\n"
    "load\r\nlocate\r\nlock\r\nlog\r\nlookup\r\nloop\r\nlower\r\nmake\r\nmap\r\nmark\r\nmask\r\n"
    "match\r\nmaximize\r\nmeasure\r\nmerge\r\nmigrate\r\nminimize\r\nmock\r\nmodel\r\nmodify\r\n"
    "modularize\r\nmonitor\r\nmount\r\nmove\r\nmultiply\r\nmutate\r\nname\r\nnavigate\r\nnegate\r\n"
    "neutralize\r\nnormalise\r\nnormalize\r\nnote\r\nnotify\r\nobtain\r\noffset\r\nopen\r\noptimise\r\n"
    "optimize\r\norder\r\norganize\r\noutput\r\noverride\r\nown\r\npack\r\npad\r\npaginate\r\npaint\r\n"
    "parenthesize\r\nparse\r\npartition\r\npass\r\npatch\r\npause\r\nperform\r\npersist\r\npick\r\n"
    "pin\r\nplace\r\nplan\r\nplay\r\nplot\r\npoll\r\npop\r\npopulate\r\npost\r\npredict\r\nprepare\r\n"
    "prepend\r\npreprocess\r\npresent\r\npreserve\r\npreview\r\nprint\r\nprioritize\r\nprocess\r\n"
    "produce\r\nprofile\r\nproject\r\npromote\r\nprompt\r\npropagate\r\npropose\r\nprotect\r\n"
    "provide\r\nprune\r\npublish\r\npull\r\npurge\r\npush\r\nput\r\nquery\r\nqueue\r\nquote\r\nraise\r\n"
    "randomize\r\nrank\r\nrate\r\nread\r\nrebuild\r\nreceive\r\nrecommend\r\nreconcile\r\nrecord\r\n"
    "recover\r\nreduce\r\nrefactor\r\nrefine\r\nrefresh\r\nrefuse\r\nregister\r\nreject\r\nrelease\r\n"
    "reload\r\nremember\r\nremove\r\nrename\r\nrender\r\nreorder\r\nrepair\r\nrepeat\r\nreplace\r\n"
    "reply\r\nreport\r\nrequest\r\nrequire\r\nrescale\r\nreserve\r\nreset\r\nreshape\r\nresize\r\n"
    "resolve\r\nrespond\r\nrestart\r\nrestore\r\nrestrict\r\nresume\r\nretrieve\r\nretry\r\nreturn\r\n"
    "reuse\r\nreverse\r\nreview\r\nrewrite\r\nrotate\r\nround\r\nroute\r\nrun\r\nsample\r\nsanitize\r\n"
    "save\r\nscale\r\nscan\r\nschedule\r\nscore\r\nscrape\r\nsearch\r\nseed\r\nselect\r\nsend\r\n"
    "separate\r\nserialize\r\nserve\r\nset\r\nsettle\r\nsetup\r\nshift\r\nshorten\r\nshould\r\nshow\r\n"
    "shuffle\r\nshutdown\r\nsign\r\nsimulate\r\nskip\r\nslice\r\nsmooth\r\nsnapshot\r\nsolve\r\nsort\r\n"
    "spawn\r\nsplit\r\nsqueeze\r\nstack\r\nstage\r\nstandardize\r\nstart\r\nstash\r\nstep\r\nstop\r\n"
    "store\r\nstream\r\nstrip\r\nstructure\r\nsubscribe\r\nsubtract\r\nsuggest\r\nsum\r\nsummarise\r\n"
    "summarize\r\nsupply\r\nswap\r\nswitch\r\nsync\r\nsynchronize\r\ntag\r\ntake\r\nteardown\r\ntest\r\n"
    "throttle\r\ntile\r\ntoggle\r\ntokenize\r\ntouch\r\ntrace\r\ntrack\r\ntrain\r\ntransfer\r\n"
    "transform\r\ntranslate\r\ntranspose\r\ntraverse\r\ntrigger\r\ntrim\r\ntruncate\r\ntrust\r\ntry\r\n"
    "tune\r\nturn\r\nunblock\r\nundo\r\nunfold\r\nunify\r\nuninstall\r\nunite\r\nunlock\r\nunpack\r\n"
    "unregister\r\nunsubscribe\r\nunwrap\r\nupdate\r\nupgrade\r\nupload\r\nupsert\r\nuse\r\nvalidate\r\n"
    "verify\r\nview\r\nvisit\r\nwait\r\nwalk\r\nwarn\r\nwatch\r\nweigh\r\nwrap\r\nwrite\r\nyield\r\n"
    "zip\r\n";

}  // namespace qm
