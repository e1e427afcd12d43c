"""The check settings the native module reads, attribute by attribute."""

from dataclasses import dataclass, field


@dataclass
class Settings:
    profile: str = "standard"
    select: list = field(default_factory=lambda: ["QX"])
    ignore: list = field(default_factory=list)
    line_length: int = 100
    function_preferred_lines: int = 40
    function_max_lines: int = 80
    main_max_lines: int = 100
