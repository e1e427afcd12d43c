x = 1
if y:
    import a
